// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// A host's own declarations of the contract, written from its operation tables alone,
// with no header of ours. The plug-in side is declared once; the host side in the form
// that HOST_FORM picks, one of the forms that a host may choose:
//   1  ITarnManager beside IAbstractResourceManager, that base first; its destructor first
//   2  ITarnManager beside IAbstractResourceManager, ITarnManager first; its destructor
//      second, and IAbstractResourceManager without a virtual destructor
//   3  ITarnManager derived from IAbstractResourceManager, which brings GetName and the
//      destructor as positions 0 and 1; the plug-in side from the contract's plugin_api.h
//   4  derived through a virtual base, shared with the class that implements GetName
//   5  a deeper hierarchy: the interface a non-primary base, two levels below the
//      concrete class, with the destructor declared in ITarnManager as position 1

#include <string>

#if HOST_FORM == 3
// This host takes the plug-in side from the contract's header, which declares nothing
// of the host side, and links the contract library as hosts do.
#include <LumoPluginContract/plugin_api.h>
#else
#include <QtPlugin>

namespace LumoPluginAPI {

class IAbstractResourceManager;
class IAbstractUI;
class IAbstractWidget;

struct IPluginAPI
{
    virtual ~IPluginAPI() {}
    virtual std::string GetPluginName() = 0;
};

class IClientUIPluginAPI : public IPluginAPI
{
public:
    virtual std::string GetRightName() = 0;
    virtual bool AddResourceManager(IAbstractResourceManager *manager) = 0;
    virtual bool HostHookA() = 0;
    virtual bool HostHookB() = 0;
    virtual void HostHookC() = 0;
    virtual void CreateUI() = 0;
    virtual void Release() = 0;
    virtual IAbstractUI *GetUI() = 0;
};

class IAbstractUI
{
public:
    virtual ~IAbstractUI() {}
    virtual IAbstractWidget *GetWidget() = 0;
    virtual IAbstractWidget *FindWidget(const std::string &name) = 0;
};

// Only the positions this host calls.
class IAbstractWidget
{
public:
    virtual ~IAbstractWidget() {}
    virtual std::string GetWidgetName() = 0;
};

} // namespace LumoPluginAPI

Q_DECLARE_INTERFACE(LumoPluginAPI::IClientUIPluginAPI, "com.LumoPluginAPI.IClientUIPluginAPI(1.0)")
#endif

// ITarnManager's positions 2 to 59: G(N) for a getter, O(N) for the host's own
// operations at 9, 20 and 21, which plug-ins never call.
// clang-format off
#define HOST_TARN_POSITIONS(G, O) \
    G(2) G(3) G(4) G(5) G(6) G(7) G(8) O(9) \
    G(10) G(11) G(12) G(13) G(14) G(15) G(16) G(17) G(18) G(19) O(20) O(21) \
    G(22) G(23) G(24) G(25) G(26) G(27) G(28) G(29) G(30) G(31) \
    G(32) G(33) G(34) G(35) G(36) G(37) G(38) G(39) G(40) G(41) \
    G(42) G(43) G(44) G(45) G(46) G(47) G(48) G(49) G(50) G(51) \
    G(52) G(53) G(54) G(55) G(56) G(57) G(58) G(59)
// clang-format on

#define HOST_DECLARE_GETTER(N) virtual void *Get##N() = 0;
#define HOST_DECLARE_OTHER(N) virtual void *Other##N() = 0;
#define HOST_TARN_OPERATIONS HOST_TARN_POSITIONS(HOST_DECLARE_GETTER, HOST_DECLARE_OTHER)

namespace LumoPluginAPI {

#if HOST_FORM == 1

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;
    virtual ~IAbstractResourceManager() {}
};

class ITarnManager
{
public:
    virtual ~ITarnManager() {}
    virtual void *Other1() = 0;
    HOST_TARN_OPERATIONS
};

#elif HOST_FORM == 2

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;

protected:
    ~IAbstractResourceManager() = default;
};

class ITarnManager
{
public:
    virtual void *Other0() = 0;
    virtual ~ITarnManager() {}
    HOST_TARN_OPERATIONS
};

#elif HOST_FORM == 3

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;
    virtual ~IAbstractResourceManager() {}
};

class ITarnManager : public IAbstractResourceManager
{
public:
    HOST_TARN_OPERATIONS
};

#elif HOST_FORM == 4

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;
    virtual ~IAbstractResourceManager() {}
};

class ITarnManager : public virtual IAbstractResourceManager
{
public:
    HOST_TARN_OPERATIONS
};

#elif HOST_FORM == 5

class IAbstractResourceManager
{
public:
    virtual std::string GetName() = 0;

protected:
    ~IAbstractResourceManager() = default;
};

class ITarnManager : public IAbstractResourceManager
{
public:
    virtual ~ITarnManager() {}
    HOST_TARN_OPERATIONS
};

#else
#error "HOST_FORM names no host form"
#endif

} // namespace LumoPluginAPI

namespace DeviceFuncLogical {

#if HOST_FORM == 1 || HOST_FORM == 2
class IDeviceFunctionManager
{
public:
    virtual ~IDeviceFunctionManager() {}
};
#elif HOST_FORM == 4
class IDeviceFunctionManager : public virtual LumoPluginAPI::IAbstractResourceManager
{
};
#else
class IDeviceFunctionManager : public LumoPluginAPI::IAbstractResourceManager
{
public:
    virtual ~IDeviceFunctionManager() {}
};
#endif

} // namespace DeviceFuncLogical
