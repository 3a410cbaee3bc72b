// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_discovery.h>

#include "logging_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>

namespace LumoPluginHost {

const char PluginDiscovery::PathVariable[] = "LUMO_PLUGIN_PATH";

namespace {

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// One file, however it is named: its device and inode, or its path when it is not there.
class SeenFiles
{
public:
    bool firstTime(const QString &path)
    {
        struct stat status;
        const QString key = ::stat(QFile::encodeName(path).constData(), &status) == 0
                                ? QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino))
                                : absolute(path);
        if (m_seen.contains(key))
            return false;
        m_seen.insert(key);
        return true;
    }

private:
    QSet<QString> m_seen;
};

} // namespace

QStringList PluginDiscovery::searchFolders(const QString &ownFolder, const QString &installDir)
{
    QStringList candidates;
    const QString variable = qEnvironmentVariable(PathVariable);
    for (const QString &entry : variable.split(QLatin1Char(':'))) {
        if (!entry.isEmpty())
            candidates << absolute(entry);
    }
    if (!installDir.isEmpty() && !QDir::isAbsolutePath(installDir))
        candidates << QDir::cleanPath(QStringLiteral("/usr/local/") + installDir);
    if (!ownFolder.isEmpty())
        candidates << absolute(ownFolder);

    QStringList folders;
    SeenFiles seen;
    for (const QString &folder : candidates) {
        if (seen.firstTime(folder))
            folders << folder;
    }
    return folders;
}

FoundPlugins PluginDiscovery::find(const QStringList &paths, bool skipMissingFolders)
{
    FoundPlugins found;
    SeenFiles seen;
    auto add = [&](const QString &file) {
        if (seen.firstTime(file))
            found.files << absolute(file);
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            // A default folder that is not there is no plug-in file either.
            if (skipMissingFolders && !info.exists())
                continue;
            add(path);
            continue;
        }
        if (!info.isReadable() || !info.isExecutable()) {
            found.problems.append({absolute(path), Result::failure(Reason::Unreadable,
                                                                   QStringLiteral("cannot read the folder: permission denied"))});
            continue;
        }
        const QDir dir(path);
        const QStringList names = dir.entryList(QDir::Files | QDir::System, QDir::Name);
        qCDebug(lcPluginHost, "searching %s: %d entries", qPrintable(absolute(path)), int(names.size()));
        for (const QString &name : names) {
            if (QLibrary::isLibrary(name))
                add(dir.filePath(name));
        }
    }
    return found;
}

} // namespace LumoPluginHost
