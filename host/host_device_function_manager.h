#pragma once

#include "host_resource_manager.h"

namespace LumoHost {

/** The host's device-function manager, "DeviceFunction". */
class HostDeviceFunctionManager final : public HostResourceManager,
                                        public DeviceFuncLogical::IDeviceFunctionManager
{
public:
    HostDeviceFunctionManager();
};

} // namespace LumoHost
