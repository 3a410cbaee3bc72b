/*
 * Stores the name a derived manager passes in and returns it.
 */
#include "host_resource_manager.h"

namespace LumoHost {

HostResourceManager::HostResourceManager(std::string name)
    : m_name(std::move(name))
{
}

std::string HostResourceManager::GetName()
{
    return m_name;
}

} // namespace LumoHost
