// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/result.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoPluginHost {

/** A folder that could not be searched, and why. */
struct FolderProblem
{
    QString folder; ///< the folder, absolute
    Result problem; ///< why (Reason::Unreadable)
};

/** What a search found: the plug-in files, each once, and the folders it could not search. */
struct FoundPlugins
{
    QStringList files;               ///< absolute paths, in the order found
    QVector<FolderProblem> problems; ///< the folders that could not be searched
};

/**
 * Finds plug-in files as the suite's hosts do. By default a host searches its own plug-in
 * folder, the same folder under /usr/local, and the folders of the LUMO_PLUGIN_PATH
 * environment variable (colon-separated, as QT_PLUGIN_PATH), the variable's first. A file
 * is found once however it is named: directly, through its folder, through a link, or
 * by another hard link.
 */
class PluginDiscovery
{
public:
    /** The environment variable of further plug-in folders: "LUMO_PLUGIN_PATH". */
    static const char PathVariable[];

    /**
     * The folders a host searches by default: those of LUMO_PLUGIN_PATH, then installDir
     * under /usr/local, then ownFolder (the host's own plug-in folder, absolute), each
     * once. installDir is the plug-in folder relative to an install prefix
     * ("lib/x86_64-linux-gnu/lumo/plugins").
     */
    static QStringList searchFolders(const QString &ownFolder, const QString &installDir);

    /**
     * The same, as this library was built: searchFolders(ownFolder(), installDir()). Call it
     * once the application exists.
     */
    static QStringList searchFolders();

    /**
     * The application's own plug-in folder: installDir() under the prefix that its program
     * stands in (the program's folder is the prefix's bin/), absolute. Needs the application.
     */
    static QString ownFolder();

    /** The plug-in folder relative to an install prefix, as this library was built ("lib/x86_64-linux-gnu/lumo/plugins"). */
    static QString installDir();

    /**
     * The plug-in files in paths: each file named, and the files in each folder named whose
     * names a library has (QLibrary::isLibrary), by name. A path that is not there is
     * listed as a file, for the host to report, unless skipMissingFolders (as for the
     * default folders, which need not all exist). A folder that cannot be read is a problem.
     */
    static FoundPlugins find(const QStringList &paths, bool skipMissingFolders = false);
};

} // namespace LumoPluginHost
