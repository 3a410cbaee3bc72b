#include "plugin_api.h"

#if defined(__GXX_ABI_VERSION)
#include <cxxabi.h>
#endif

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

void *ConvertHostObjectByType(void *object, const std::type_info &source, const std::type_info &target)
{
    if (!object)
        return nullptr;
#if defined(__GXX_ABI_VERSION)
    // A dynamic_cast written here would pass the run-time a hint derived from this
    // library's declarations (ITarnManager without a base: "source is no base of
    // target"), and the run-time trusts the hint over the host's real hierarchy. With
    // no hint (-1) it searches the complete object's own type information.
    return abi::__dynamic_cast(object, static_cast<const abi::__class_type_info *>(&source),
                               static_cast<const abi::__class_type_info *>(&target), -1);
#else
#error "the checked conversion of host objects needs the Itanium C++ ABI run-time"
#endif
}

} // namespace LumoPluginAPI
