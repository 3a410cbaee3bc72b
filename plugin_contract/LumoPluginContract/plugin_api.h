// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QtPlugin>

#include <string>

/** Identity string by which a host converts a plug-in's root object to IClientUIPluginAPI. */
#define LUMO_CLIENT_UI_PLUGIN_IID "com.LumoPluginAPI.IClientUIPluginAPI(1.0)"

// Host and plug-in are built apart and meet only through the order of the virtual
// operations below: never reorder, insert or remove a declaration. The position of
// each operation is noted beside it.
//
// The contract library carries DefaultRight and the vtable and type information of
// IClientUIPluginAPI (GetRightName is its key function), so hosts link it as plug-ins do.
//
// The host-side interfaces, which the host implements and hands to the plug-in, are
// declared apart in host_interfaces.h, so that a host that declares them in a form of its
// own can still include this header.
//
// Threads: a host calls a plug-in object, its UI object and its widget from one thread,
// the one that created the plug-in object. The module's qt_plugin_instance is safe to
// call from several threads at once; the rest of the contract takes no lock.

namespace LumoPluginAPI {

class IAbstractResourceManager;
class IAbstractUI;
class IAbstractWidget;

/** The right that a plug-in names unless it overrides GetRightName: "Default Right". */
extern const std::string DefaultRight;

/** The view that a widget descriptor reports; the host decides what it points to, null means none. */
using ViewHandle = void*;

/** Root interface of every plug-in object. */
struct IPluginAPI
{
    /** 0 */ virtual ~IPluginAPI() {}
    /** 1: the plug-in's name. */
    virtual std::string GetPluginName() = 0;
};

/** The plug-in object of a client-UI plug-in; the host reaches it by LUMO_CLIENT_UI_PLUGIN_IID. */
class IClientUIPluginAPI : public IPluginAPI
{
public:
    /** 0 */ ~IClientUIPluginAPI() override {}
    // 1: GetPluginName, from IPluginAPI.
    /** 2: name of the right associated with the plug-in; a new copy of DefaultRight unless overridden. */
    virtual std::string GetRightName();
    /** 3: hands over one of the host's managers, without ownership; true when the plug-in took it. */
    virtual bool AddResourceManager(IAbstractResourceManager *manager) = 0;
    /**
     * 4: a yes/no question of the host, whose meaning the suite's hosts give it; a host may
     * ask at any time after converting the plug-in object, before Release. The
     * AlarmManagerUI module answers true, every time, and does nothing else.
     */
    virtual bool HostHookA() = 0;
    /** 5: a second yes/no question of the host, asked like HostHookA; AlarmManagerUI answers true. */
    virtual bool HostHookB() = 0;
    /**
     * 6: a call by which the host announces something to the plug-in, at any time after
     * converting it, before Release; it expects no answer. AlarmManagerUI does nothing.
     */
    virtual void HostHookC() = 0;
    /** 7: builds the plug-in's UI object if it has none. */
    virtual void CreateUI() = 0;
    /**
     * 8: tears down the UI object with its widgets and drops what the plug-in keeps of the
     * host. The plug-in deletes the UI object here: a host that deleted it itself makes
     * this a use after free.
     */
    virtual void Release() = 0;
    /** 9: the UI object, owned by the plug-in (never deleted by the host), or null when none has been built. */
    virtual IAbstractUI *GetUI() = 0;
};

/** The UI object that a plug-in builds on CreateUI. */
class IAbstractUI
{
public:
    /** 0 */ virtual ~IAbstractUI() {}
    /** 1: the UI object's widget, owned by the UI object, or null. */
    virtual IAbstractWidget *GetWidget() = 0;
    /** 2: the first widget whose GetWidgetName equals name byte for byte, or null. */
    virtual IAbstractWidget *FindWidget(const std::string &name) = 0;
};

/** One home-page entry of a plug-in, described by values that the host reads. */
class IAbstractWidget
{
public:
    /** 0 */ virtual ~IAbstractWidget() {}
    /** 1: the widget's name, the key of FindWidget. */
    virtual std::string GetWidgetName() = 0;
    /** 2: the entry's own view, null for none. */
    virtual ViewHandle GetView() = 0;
    /** 3 */ virtual QString GetTitle() = 0;
    /** 4 */ virtual QIcon GetIcon() = 0;
    /** 5 */ virtual QString GetDescription() = 0;
    /** 6 */ virtual QString GetImagePath1() = 0;
    /** 7 */ virtual QString GetImagePath2() = 0;
    /** 8 */ virtual QString GetAuxText1() = 0;
    /** 9 */ virtual QIcon GetAuxIcon1() = 0;
    /** 10 */ virtual QString GetAuxText2() = 0;
    /** 11 */ virtual QIcon GetAuxIcon2() = 0;
    /** 12 */ virtual QVariant GetAuxData() = 0;
    /** 13 */ virtual bool GetAuxFlag() = 0;
};

} // namespace LumoPluginAPI

Q_DECLARE_INTERFACE(LumoPluginAPI::IClientUIPluginAPI, LUMO_CLIENT_UI_PLUGIN_IID)
