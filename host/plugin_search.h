// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/plugin_discovery.h>

#include <QStringList>

namespace LumoHost {

/** The plug-in files that both commands work on. */
class PluginSearch
{
public:
    /**
     * The files in paths (each file, and the plug-in files of each folder), or, when paths
     * is empty, in the host's default folders, those missing skipped. searched names what
     * was searched, for the message when nothing was found. Paths that Qt read from the
     * command line with U+FFFD for bytes that are not UTF-8 are taken by their bytes, and
     * every file is named as LumoPluginHost::FileName names it.
     */
    static LumoPluginHost::FoundPlugins find(const QStringList &paths, QStringList *searched);

    /**
     * find() for a command: false, after saying on standard error what was searched, when
     * it found neither a file nor a folder problem.
     */
    static bool findSome(const QStringList &paths, LumoPluginHost::FoundPlugins *found);
};

} // namespace LumoHost
