/*
 * Passes its base the fixed name that GetName() later returns.
 */
#include "host_device_function_manager.h"

namespace LumoHost {

HostDeviceFunctionManager::HostDeviceFunctionManager()
    : HostResourceManager("DeviceFunction")
{
}

} // namespace LumoHost
