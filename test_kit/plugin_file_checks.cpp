// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/plugin_file_checks.h>

#include <LumoPluginHost/plugin_file.h>

#include <QFile>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// By device and inode: /proc/self/maps escapes the path (a line break reads \012), and
// text would also match a longer path or another link to the file.
bool IsMapped(const QString &file)
{
    struct stat status;
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return false;
    // Line by line into one buffer: the reading allocates nothing that a heap check of
    // the caller's would count.
    std::FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, maps)) {
        // address perms offset major:minor inode path
        unsigned int majorNumber = 0, minorNumber = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &majorNumber, &minorNumber, &inode) == 3)
            found = majorNumber == major(status.st_dev) && minorNumber == minor(status.st_dev) && inode == status.st_ino;
        // The rest of a line longer than the buffer is no new line.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, maps)) {
        }
    }
    std::fclose(maps);
    return found;
}

QString HardeningProblem(const QString &file)
{
    return PluginFile(file).hardeningProblem();
}

} // namespace LumoPluginTestKit
