// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library; not part of the API.

#pragma once

#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * The folders where the dynamic loader looks for a plug-in's libraries, read as it reads
 * them: those LD_LIBRARY_PATH names, and those of a file's DT_RUNPATH or DT_RPATH with
 * $ORIGIN expanded. The child's readable folders and the cache's watched libraries both
 * come from here, so that they name the same folders.
 */
class LibraryPath final
{
public:
    /** The folders of LD_LIBRARY_PATH, split at ':' and ';' as the loader splits it, empty ones left out. */
    static QStringList environmentFolders();

    /**
     * The folders of named (ElfFile::librarySearchPaths()), "$ORIGIN" and "${ORIGIN}" read
     * as origin, each once in their order, empty ones left out.
     */
    static QStringList expanded(const QStringList &named, const QString &origin);
};

} // namespace LumoPluginHost
