// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/** Checks of a plug-in file that need no loading of its code. */
namespace LumoPluginTestKit {

/** The functions that file exports, sorted (read with binutils' nm); empty if nm fails. */
QStringList ExportedFunctions(const QString &file);

/** The file's plug-in metadata (IID, className, version, debug, MetaData), read without loading it. */
QJsonObject MetaData(const QString &file);

/**
 * The Qt version that the file's plug-in metadata names, encoded as QT_VERSION is (without
 * the patch level), read from the file alone in either major version's form: Qt 5's
 * .qtmetadata block or Qt 6's ELF note. 0 when the file has neither. A host finds with it a
 * plug-in of the other major version, whose metadata its own Qt cannot read.
 */
int MetaDataQtVersion(const QString &file);

/**
 * The major version of the Qt Core library that the file links (5 or 6), read from its
 * dynamic section; 0 when it links neither. For files whose metadata is in a form that
 * MetaDataQtVersion does not read, such as that of Qt 5 before 5.15.
 */
int LinkedQtMajor(const QString &file);

/**
 * The functions that a plug-in built on this Qt exports, sorted: qt_plugin_instance and
 * Qt's metadata query, which is qt_plugin_query_metadata on Qt 5 and
 * qt_plugin_query_metadata_v2 on Qt 6.
 */
QStringList PluginEntryPoints();

/** Whether file is mapped into this process. */
bool IsMapped(const QString &file);

/**
 * What the file lacks of the hardening a host expects (RELRO, immediate binding, a
 * stack that cannot run code), as one line; empty when it has it all. Read with
 * binutils' readelf.
 */
QString HardeningProblem(const QString &file);

} // namespace LumoPluginTestKit
