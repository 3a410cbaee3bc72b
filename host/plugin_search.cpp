// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_search.h"

#include "host_options.h"

namespace LumoHost {

LumoPluginHost::FoundPlugins PluginSearch::find(const QStringList &paths, QStringList *searched)
{
    if (!paths.isEmpty()) {
        *searched = paths;
        return LumoPluginHost::PluginDiscovery::find(paths);
    }
    *searched = LumoPluginHost::PluginDiscovery::searchFolders(HostOptions::ownPluginFolder(),
                                                               QStringLiteral(LUMO_PLUGIN_INSTALL_DIR));
    return LumoPluginHost::PluginDiscovery::find(*searched, true);
}

} // namespace LumoHost
