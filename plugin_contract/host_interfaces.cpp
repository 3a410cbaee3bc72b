// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginContract/host_interfaces.h>

#include <cxxabi.h>

// The conversion of host objects relies on libstdc++'s run-time, which compares type
// identity by name across libraries loaded apart; libc++ on Linux compares addresses.
#if !defined(__GLIBCXX__)
#error "the contract needs libstdc++: its run-time identifies host classes by name"
#endif

namespace LumoPluginAPI {

void *ConvertHostObjectByType(void *object, const std::type_info &source, const std::type_info &target)
{
    if (!object)
        return nullptr;
    // A dynamic_cast written here would pass the run-time a hint derived from this
    // library's declarations (ITarnManager without a base: "source is no base of
    // target"), and the run-time trusts the hint over the host's real hierarchy. With
    // no hint (-1) it searches the complete object's own type information.
    return abi::__dynamic_cast(object, static_cast<const abi::__class_type_info *>(&source),
                               static_cast<const abi::__class_type_info *>(&target), -1);
}

} // namespace LumoPluginAPI
