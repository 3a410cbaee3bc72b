// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginContract/plugin_api.h>

// DefaultRight's clean-up at unload calls std::string's destructor by its address, which
// the standard library declares as instantiated in its own library: instantiated here, it
// is compiled into each plug-in and bound inside it (a plug-in exports nothing else than
// its entry points), so that no plug-in imports it.
template std::basic_string<char>::~basic_string();

namespace LumoPluginAPI {

// Built when the library is loaded, ahead of the plug-in's own load-time objects (which
// may read it), and so destroyed after them at unload.
__attribute__((init_priority(1001))) const std::string DefaultRight("Default Right");

std::string IClientUIPluginAPI::GetRightName()
{
    std::string right;
    right.assign(DefaultRight.begin(), DefaultRight.end());
    return right;
}

} // namespace LumoPluginAPI
