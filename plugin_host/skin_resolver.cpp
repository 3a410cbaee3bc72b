// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/skin_resolver.h>

#include <QDir>
#include <QFileInfo>

namespace LumoPluginHost {

namespace {

// "/" as a root is a folder like any other: compare against it with one slash.
QString asFolder(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString resolveIn(const QString &root, const QString &path)
{
    const QString candidate = QDir::cleanPath(asFolder(root) + path);
    if (!candidate.startsWith(asFolder(root)))
        return QString();
    const QFileInfo file(candidate);
    if (!file.isFile())
        return QString();
    // A link inside the skin may not lead out of it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !file.canonicalFilePath().startsWith(asFolder(canonicalRoot)))
        return QString();
    return candidate;
}

} // namespace

const char SkinResolver::PathVariable[] = "LUMO_SKIN_PATH";

QStringList SkinResolver::searchRoots(const QString &folderName)
{
    const QString folder = folderName.isEmpty() ? QStringLiteral(LUMO_SKIN_FOLDER_NAME) : folderName;
    // The base directories take absolute paths only; others are skipped, and a variable
    // that names none stands for its default.
    auto absoluteEntries = [](const char *variable, const QString &fallback) {
        QStringList entries;
        for (const QString &entry : qEnvironmentVariable(variable).split(QLatin1Char(':'))) {
            if (QDir::isAbsolutePath(entry))
                entries << entry;
        }
        return entries.isEmpty() ? fallback.split(QLatin1Char(':')) : entries;
    };
    QStringList candidates;
    for (const QString &entry : qEnvironmentVariable(PathVariable).split(QLatin1Char(':'))) {
        if (!entry.isEmpty())
            candidates << QFileInfo(entry).absoluteFilePath();
    }
    const QStringList dataFolders = absoluteEntries("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))
        + absoluteEntries("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &data : dataFolders)
        candidates << data + QLatin1Char('/') + folder;

    QStringList roots;
    for (const QString &candidate : candidates) {
        const QString root = QDir::cleanPath(candidate);
        if (!roots.contains(root) && QFileInfo(root).isDir())
            roots << root;
    }
    return roots;
}

SkinResolver::SkinResolver(QStringList roots)
{
    for (const QString &root : roots) {
        if (!root.isEmpty())
            m_roots << QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    }
}

QStringList SkinResolver::roots() const
{
    return m_roots;
}

QString SkinResolver::resolve(const QString &path) const
{
    // Plug-ins name skin files relative to the skin root; nothing outside it is read.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return QString();
    for (const QString &root : m_roots) {
        const QString found = resolveIn(root, path);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString SkinResolver::notFoundReason(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return QStringLiteral("an absolute path, never read");
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return QStringLiteral("it leads outside the skin");
    if (m_roots.isEmpty())
        return QStringLiteral("no skin root to look in");
    return QStringLiteral("looked for %1 in %2").arg(cleaned, m_roots.join(QStringLiteral(", ")));
}

} // namespace LumoPluginHost
