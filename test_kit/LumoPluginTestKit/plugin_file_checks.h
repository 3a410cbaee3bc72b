// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/**
 * Checks of a plug-in file that need no loading of its code. Those of the file itself are
 * LumoPluginHost::PluginFile's now, which reads it once for all of them; the functions here
 * forward to it.
 */
namespace LumoPluginTestKit {

/**
 * The functions that file exports, sorted.
 * @deprecated Use LumoPluginHost::PluginFile::exportedFunctions().
 */
[[deprecated("use LumoPluginHost::PluginFile::exportedFunctions()")]]
QStringList ExportedFunctions(const QString &file);

/**
 * The file's plug-in metadata (IID, className, version, debug, MetaData), read without loading it.
 * @deprecated Use LumoPluginHost::PluginFile::metaData().
 */
[[deprecated("use LumoPluginHost::PluginFile::metaData()")]]
QJsonObject MetaData(const QString &file);

/**
 * The Qt version that the file's plug-in metadata names, encoded as QT_VERSION is (without
 * the patch level), read in either major version's form; 0 when the file has neither.
 * @deprecated Use LumoPluginHost::PluginFile::qtVersion().
 */
[[deprecated("use LumoPluginHost::PluginFile::qtVersion()")]]
int MetaDataQtVersion(const QString &file);

/**
 * The major version of the Qt Core library that the file links (5 or 6), or 0.
 * @deprecated Use LumoPluginHost::PluginFile::linkedQtMajor().
 */
[[deprecated("use LumoPluginHost::PluginFile::linkedQtMajor()")]]
int LinkedQtMajor(const QString &file);

/**
 * The functions that a plug-in built on this Qt exports, sorted.
 * @deprecated Use LumoPluginHost::PluginFile::entryPoints().
 */
[[deprecated("use LumoPluginHost::PluginFile::entryPoints()")]]
QStringList PluginEntryPoints();

/**
 * Whether file is mapped into this process: found in /proc/self/maps by its device and
 * inode, whatever its path looks like there (Linux).
 */
bool IsMapped(const QString &file);

/**
 * What the file lacks of the hardening a host expects (RELRO, immediate binding, a stack
 * that cannot run code), as one line; empty when it has it all.
 * @deprecated Use LumoPluginHost::PluginFile::hardeningProblem().
 */
[[deprecated("use LumoPluginHost::PluginFile::hardeningProblem()")]]
QString HardeningProblem(const QString &file);

} // namespace LumoPluginTestKit
