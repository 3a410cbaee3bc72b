#pragma once

#include <LumoPluginContract/host_interfaces.h>

#include <string>

namespace LumoHost {

/** A resource manager of the host that is known by its name only. */
class HostResourceManager : public LumoPluginAPI::IAbstractResourceManager
{
public:
    explicit HostResourceManager(std::string name);

    std::string GetName() override;

private:
    std::string m_name;
};

} // namespace LumoHost
