#include "plugin_api.h"

#include "static_init_order.h"

namespace LumoPluginAPI {

// Built when the library is loaded, before the manager table, so that unload destroys it last.
LUMO_INIT_ORDER(LUMO_INIT_DEFAULT_RIGHT) const std::string DefaultRight("Default Right");

std::string IClientUIPluginAPI::GetRightName()
{
    std::string right;
    right.assign(DefaultRight.begin(), DefaultRight.end());
    return right;
}

} // namespace LumoPluginAPI
