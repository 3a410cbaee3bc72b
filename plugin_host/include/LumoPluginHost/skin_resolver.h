// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * Resolves the image paths of a plug-in's entry ("./Skin/theme1/homepage/tile.png")
 * against the host's skin roots, in order. A path never leads outside the root it is
 * resolved in: absolute paths, "../" that climbs out, and links inside the skin that
 * lead out of it resolve to nothing.
 *
 * Skins follow the plug-in search (PluginDiscovery): a plug-in installed under /usr/local or
 * ~/.local installs its skin files in that prefix's share/<host's skin folder>, which
 * searchRoots() gives after the folders of LUMO_SKIN_PATH.
 */
class SkinResolver
{
public:
    /** The environment variable of further skin roots: "LUMO_SKIN_PATH" (colon-separated). */
    static const char PathVariable[];

    /** A resolver over roots, searched in order. */
    explicit SkinResolver(QStringList roots = QStringList());

    /**
     * The skin roots a host searches after its own, each once and only those that are
     * folders: the folders of LUMO_SKIN_PATH, then folderName in each XDG data folder,
     * $XDG_DATA_HOME (~/.local/share without it) first, then those of $XDG_DATA_DIRS
     * (/usr/local/share:/usr/share without it), in order. folderName is the host's skin
     * folder under share/; empty for the one this library was built with ("lumo-host").
     */
    static QStringList searchRoots(const QString &folderName = QString());

    /** The roots, absolute and cleaned. */
    QStringList roots() const;
    /** The file that path names in the first root that has it, absolute; empty when none does. */
    QString resolve(const QString &path) const;

    /**
     * Why path, which resolve() did not find, is not in the skin, in one line for a report:
     * the path looked for and the roots searched ("looked for Skin/tile.png in /usr/share/lumo-host,
     * /usr/local/share/lumo-host"), or that it leads outside the skin. Empty for an empty
     * path, which names no image.
     */
    QString notFoundReason(const QString &path) const;

private:
    QStringList m_roots;
};

} // namespace LumoPluginHost
