// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>

/**
 * Checks of how a host declares the contract's host-side interfaces, for the host's own
 * tests. They read the host's declarations only (its member function pointers, its type
 * names) and call nothing, so a declaration that would corrupt memory in a plug-in is
 * found without harm. Header-only, and without the contract's own declarations of those
 * interfaces, so that a host that declares them itself can include it.
 */
namespace LumoPluginTestKit {

/**
 * The vtable slot (Itanium C++ ABI) on which a call through member lands, or -1 when member
 * is no virtual function: with &Interface::Operation, where Interface declares Operation.
 */
template <class Class, class Function>
std::ptrdiff_t VirtualSlot(Function Class::*member)
{
    static_assert(sizeof member == 2 * sizeof(std::ptrdiff_t), "an Itanium C++ ABI member function pointer");
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
#if defined(__arm__) || defined(__aarch64__)
    // ARM's form keeps the virtual bit in the adjustment.
    return (words[1] & 1) ? words[0] / std::ptrdiff_t(sizeof(void *)) : -1;
#else
    return (words[0] & 1) ? (words[0] - 1) / std::ptrdiff_t(sizeof(void *)) : -1;
#endif
}

/**
 * What is wrong, for a plug-in, with a host's declarations of the three host-side
 * interfaces, the host's own classes given in the contract's order; empty when nothing
 * this can see is:
 *  - IAbstractResourceManager's GetName is not slot 0 (a destructor or another operation
 *    declared before it: the plug-in's call to GetName would run that instead, and a
 *    destructor there destroys the manager), or the class holds data;
 *  - ITarnManager has no virtual destructor (its getters would stand a slot off);
 *  - ITarnManager or IDeviceFunctionManager is not named as the contract names it,
 *    namespace included (a plug-in converts by name: it would find no main manager and
 *    fill nothing, without a word).
 * Where the getters of ITarnManager stand, and the order of its first two positions, it
 * cannot see.
 */
template <class ResourceManager, class TarnManager, class DeviceFunctionManager>
std::string HostDeclarationProblem()
{
    static_assert(std::is_polymorphic<ResourceManager>::value && std::is_polymorphic<TarnManager>::value
                      && std::is_polymorphic<DeviceFunctionManager>::value,
                  "the host-side interfaces are polymorphic classes");
    const std::ptrdiff_t nameSlot = VirtualSlot(&ResourceManager::GetName);
    if (nameSlot != 0)
        return "IAbstractResourceManager::GetName is vtable slot " + std::to_string(nameSlot)
               + ", not 0: a plug-in's call to GetName would run what is declared before it";
    if (sizeof(ResourceManager) != sizeof(void *))
        return "IAbstractResourceManager holds data: a derived ITarnManager's getters would move";
    if (!std::has_virtual_destructor<TarnManager>::value)
        return "ITarnManager has no virtual destructor: its getters would stand one slot off";
    // The Itanium C++ ABI's names of the contract's classes.
    if (std::strcmp(typeid(TarnManager).name(), "N13LumoPluginAPI12ITarnManagerE") != 0)
        return "the main manager's interface is not named LumoPluginAPI::ITarnManager: a plug-in finds no main manager";
    if (std::strcmp(typeid(DeviceFunctionManager).name(), "N17DeviceFuncLogical22IDeviceFunctionManagerE") != 0)
        return "the device-function interface is not named DeviceFuncLogical::IDeviceFunctionManager: "
               "a plug-in finds no device-function manager";
    return std::string();
}

} // namespace LumoPluginTestKit
