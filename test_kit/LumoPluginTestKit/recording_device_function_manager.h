// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "recording_manager.h"

#include <cstdint>

namespace LumoPluginTestKit {

/** The host's device-function manager, by default named "DeviceFunction". */
class RecordingDeviceFunctionManager : public RecordingManager, public DeviceFuncLogical::IDeviceFunctionManager
{
public:
    /** A device-function manager; id tells it apart in the log. */
    explicit RecordingDeviceFunctionManager(std::string id, CallLog *log = nullptr,
                                            std::string name = "DeviceFunction")
        : RecordingManager(std::move(id), std::move(name), log)
    {
    }
};

} // namespace LumoPluginTestKit
