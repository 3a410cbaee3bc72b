// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The least work that the contract allows for one fill: 45 lookups by name, each asking
// the entries up to the match, 45 checked conversions and 45 getter calls, with the
// results stored in the table's positions.

#include <LumoPluginContract/manager_table.h>
#include <LumoPluginContract/host_interfaces.h>
#include <LumoPluginContract/plugin_api.h>

#include <string>
#include <vector>

namespace Bench {

// Compiled apart from the host objects, as the module's registry is, so that the
// compiler cannot devirtualize the host's GetName into the baseline.
LumoPluginAPI::IAbstractResourceManager *
bareFind(const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers, const std::string &name);

void bareFill(const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
              const std::string &name, LumoPluginAPI::ManagerTable &table);

} // namespace Bench
