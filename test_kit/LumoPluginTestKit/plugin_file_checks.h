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

/** Whether file is mapped into this process. */
bool IsMapped(const QString &file);

/**
 * What the file lacks of the hardening a host expects (RELRO, immediate binding, a
 * stack that cannot run code), as one line; empty when it has it all. Read with
 * binutils' readelf.
 */
QString HardeningProblem(const QString &file);

} // namespace LumoPluginTestKit
