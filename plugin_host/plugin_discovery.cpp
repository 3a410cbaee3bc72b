// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_discovery.h>

#include "file_name_p.h"
#include "logging_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoPluginHost {

const char PluginDiscovery::PathVariable[] = "LUMO_PLUGIN_PATH";

namespace {

QString absolute(const QString &path)
{
    return FileName::absolute(path);
}

// One file, however it is named: its device and inode, or its path when it is not there.
class SeenFiles
{
public:
    bool firstTime(const QString &path)
    {
        struct stat status;
        if (::stat(FileName::encode(path).constData(), &status) != 0)
            return firstTimeMissing(absolute(path));
        const QPair<quint64, quint64> file(quint64(status.st_dev), quint64(status.st_ino));
        if (m_files.contains(file))
            return false;
        m_files.insert(file);
        return true;
    }

private:
    bool firstTimeMissing(const QString &path)
    {
        if (m_missing.contains(path))
            return false;
        m_missing.insert(path);
        return true;
    }

    QSet<QPair<quint64, quint64>> m_files;
    QSet<QString> m_missing;
};

// The names in folder but those of folders and hidden files, as QDir::Files | QDir::System
// lists them, read by their bytes: QDir leaves out a name that is not valid UTF-8. The kind
// that the folder gives is trusted where it is sure (a regular file, a folder); a link or
// an unknown kind is asked of stat, which follows links as QDir does.
QStringList entryNames(const QString &folder)
{
    QStringList names;
    const QByteArray path = FileName::encode(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || entry->d_type == DT_DIR)
            continue;
        const QByteArray name(entry->d_name);
        struct stat status;
        if (entry->d_type != DT_REG && ::stat((path + '/' + name).constData(), &status) == 0
            && S_ISDIR(status.st_mode))
            continue;
        names << FileName::decode(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// QLibrary::isLibrary(name), which on this system takes a name whose suffixes after the
// first "so" are numbers; a name that ends in its only ".so" is one without asking Qt,
// which splits every name it is asked about.
bool isLibrary(const QString &name)
{
    if (name.endsWith(QLatin1String(".so")) && !name.contains(QLatin1String(".so.")))
        return true;
    return QLibrary::isLibrary(name);
}

} // namespace

// The order is the precedence: the folders of the variable, then the one under /usr/local, then
// the host's own. Of duplicates the first stays.
QStringList PluginDiscovery::searchFolders(const QString &ownFolder, const QString &installDir)
{
    QStringList candidates;
    const QString variable = qEnvironmentVariable(PathVariable);
    for (const QString &entry : variable.split(QLatin1Char(':'))) {
        // An unset variable splits into one empty entry, and "a::b" has one in the middle; made
        // absolute, it would become the current folder.
        if (!entry.isEmpty())
            candidates << absolute(entry);
    }
    // A relative "lib/plugins" becomes "/usr/local/lib/plugins"; an absolute installDir adds no
    // candidate.
    if (!installDir.isEmpty() && !QDir::isAbsolutePath(installDir))
        candidates << QDir::cleanPath(QStringLiteral("/usr/local/") + installDir);
    if (!ownFolder.isEmpty())
        candidates << absolute(ownFolder);

    QStringList folders;
    SeenFiles seen;
    for (const QString &folder : candidates) {
        // Folders that do not exist stay in the list, told apart by path; find() can pass over
        // them.
        if (seen.firstTime(folder))
            folders << folder;
    }
    return folders;
}

QStringList PluginDiscovery::searchFolders()
{
    return searchFolders(ownFolder(), installDir());
}

QString PluginDiscovery::ownFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" LUMO_BIN_TO_PREFIX "/")
                           + installDir());
}

QString PluginDiscovery::installDir()
{
    return QStringLiteral(LUMO_PLUGIN_INSTALL_DIR);
}

FoundPlugins PluginDiscovery::find(const QStringList &paths, bool skipMissingFolders)
{
    FoundPlugins found;
    SeenFiles seen;
    auto add = [&](const QString &file, const QString &absoluteFile) {
        if (seen.firstTime(file))
            found.files << absoluteFile;
    };
    for (const QString &path : paths) {
        const QByteArray bytes = FileName::encode(path);
        struct stat status;
        const bool exists = ::stat(bytes.constData(), &status) == 0;
        if (!exists || !S_ISDIR(status.st_mode)) {
            // A default folder that is not there is no plug-in file either.
            if (skipMissingFolders && !exists)
                continue;
            add(path, absolute(path));
            continue;
        }
        if (::faccessat(AT_FDCWD, bytes.constData(), R_OK | X_OK, AT_EACCESS) != 0) {
            found.problems.append({absolute(path), Result::failure(Reason::Unreadable,
                                                                   QStringLiteral("cannot read the folder: permission denied"))});
            continue;
        }
        const QStringList names = entryNames(path);
        const QString folder = absolute(path);
        qCDebug(lcPluginHost, "searching %s: %d entries", qPrintable(folder), int(names.size()));
        // A name in the folder has no slash and is no "." or "..": the clean folder and the
        // name make a clean path.
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        for (const QString &name : names) {
            if (isLibrary(name))
                add(path + QLatin1Char('/') + name, prefix + name);
        }
    }
    return found;
}

} // namespace LumoPluginHost
