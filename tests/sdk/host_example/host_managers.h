// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The host side of the contract as this host declares it, in the derived form: GetName
// and the virtual destructor of IAbstractResourceManager are positions 0 and 1 of
// ITarnManager, and its getters follow from position 2. Plug-ins call these by vtable
// slot, so the order is what counts; the names are the host's own, except the class
// names, which must be the contract's (type identity goes by name).

#include <string>

namespace LumoPluginAPI {

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0; // position 0
    virtual ~IAbstractResourceManager() {} // position 1
};

// Positions 2 to 59: G(N) a getter, O(N) one of the host's own operations at 9, 20 and
// 21, which plug-ins never call.
// clang-format off
#define EXAMPLE_TARN_POSITIONS(G, O) \
    G(2) G(3) G(4) G(5) G(6) G(7) G(8) O(9) \
    G(10) G(11) G(12) G(13) G(14) G(15) G(16) G(17) G(18) G(19) O(20) O(21) \
    G(22) G(23) G(24) G(25) G(26) G(27) G(28) G(29) G(30) G(31) \
    G(32) G(33) G(34) G(35) G(36) G(37) G(38) G(39) G(40) G(41) \
    G(42) G(43) G(44) G(45) G(46) G(47) G(48) G(49) G(50) G(51) \
    G(52) G(53) G(54) G(55) G(56) G(57) G(58) G(59)
// clang-format on

// This host has no parts behind its getters: each answers null, which plug-ins accept.
// A real host overrides them with its own objects.
// clang-format off
#define EXAMPLE_GETTER(N) virtual void *GetPart##N() { return nullptr; }
#define EXAMPLE_OPERATION(N) virtual void Operation##N() {}
// clang-format on

class ITarnManager : public IAbstractResourceManager
{
public:
    EXAMPLE_TARN_POSITIONS(EXAMPLE_GETTER, EXAMPLE_OPERATION)
};

} // namespace LumoPluginAPI

namespace DeviceFuncLogical {

// Any polymorphic class will do: plug-ins only convert it and hand it on.
class IDeviceFunctionManager
{
public:
    virtual ~IDeviceFunctionManager() {}
};

} // namespace DeviceFuncLogical

namespace HostExample {

// The main manager, which plug-ins find by its name.
class MainManager final : public LumoPluginAPI::ITarnManager
{
public:
    std::string GetName() override { return "TarnPluginManager"; }
};

class DeviceFunctionManager final : public LumoPluginAPI::IAbstractResourceManager,
                                    public DeviceFuncLogical::IDeviceFunctionManager
{
public:
    std::string GetName() override { return "DeviceFunction"; }
};

} // namespace HostExample
