// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// Host objects for the tests: the SDK test kit's recording managers, under the short
// names the tests use, with the expected table of the module's fill.

#include "expected_table.h"

#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

namespace FakeHost {

using LumoPluginTestKit::Call;
using LumoPluginTestKit::CallLog;
using LumoPluginTestKit::GetNameCall;
using LumoPluginTestKit::HostError;
using Manager = LumoPluginTestKit::RecordingManager;
using TarnManager = LumoPluginTestKit::RecordingTarnManager;
using DeviceFunctionManager = LumoPluginTestKit::RecordingDeviceFunctionManager;

using ExpectedTable::fillOrder;
using ExpectedTable::tableSources;

} // namespace FakeHost
