// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <functional>

namespace LumoPluginHost {

/**
 * Told the name of each step before it runs: an operation of the contract ("CreateUI",
 * "GetTitle") or a stage of loading ("metadata", "load", "qt_plugin_instance", "convert").
 * A host that isolates plug-ins passes the name on, so that a crash report can name the
 * step the plug-in was in. The name is a literal that lives as long as the program.
 */
using StepObserver = std::function<void(const char *step)>;

} // namespace LumoPluginHost
