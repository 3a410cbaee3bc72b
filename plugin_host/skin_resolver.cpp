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

} // namespace LumoPluginHost
