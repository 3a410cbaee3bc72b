// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/plugin_file_checks.h>

#include <LumoPluginHost/plugin_file.h>

#include <QFile>
#include <QFileInfo>

namespace LumoPluginTestKit {

using LumoPluginHost::PluginFile;

QStringList ExportedFunctions(const QString &file)
{
    return PluginFile(file).exportedFunctions();
}

QJsonObject MetaData(const QString &file)
{
    return PluginFile(file).metaData();
}

int MetaDataQtVersion(const QString &file)
{
    return PluginFile(file).qtVersion();
}

int LinkedQtMajor(const QString &file)
{
    return PluginFile(file).linkedQtMajor();
}

QStringList PluginEntryPoints()
{
    return PluginFile::entryPoints();
}

bool IsMapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFileInfo(file).canonicalFilePath().toUtf8());
}

QString HardeningProblem(const QString &file)
{
    return PluginFile(file).hardeningProblem();
}

} // namespace LumoPluginTestKit
