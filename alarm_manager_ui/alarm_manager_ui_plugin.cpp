// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "alarm_manager_ui_plugin.h"

#include "alarm_manager_ui.h"
#include <LumoPluginContract/resource_manager_registry.h>

#include <atomic>
#include <memory>

namespace AlarmManagerUI {

namespace {

// Serialises qt_plugin_instance's test and creation. Constant-initialised, and it
// imports nothing: a std::mutex would add three imports, which cost every host about
// 1 % of the module's load. The wait is a spin because the section it guards is a few
// allocations long and contended only by simultaneous first callers.
std::atomic_flag instanceBusy = ATOMIC_FLAG_INIT;

struct InstanceLock
{
    InstanceLock()
    {
        while (instanceBusy.test_and_set(std::memory_order_acquire)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    ~InstanceLock() { instanceBusy.clear(std::memory_order_release); }
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
};

// Frees a plug-in object that was never handed out, registry included.
struct DiscardPlugin
{
    void operator()(CAlarmManagerUIPlugin *plugin) const
    {
        plugin->Release();
        delete plugin;
    }
};

} // namespace

QObject *CAlarmManagerUIPlugin::Instance(QPointer<QObject> &holder)
{
    const InstanceLock lock;
    if (QObject *existing = holder.data())
        return existing;
    std::unique_ptr<CAlarmManagerUIPlugin, DiscardPlugin> fresh(new CAlarmManagerUIPlugin);
    holder = fresh.get(); // tracking the object allocates, and may throw
    return fresh.release();
}

CAlarmManagerUIPlugin::CAlarmManagerUIPlugin(QObject *parent)
    : QObject(parent)
    , m_registry(new LumoPluginAPI::ResourceManagerRegistry)
    , m_ui(nullptr)
{
}

CAlarmManagerUIPlugin::~CAlarmManagerUIPlugin() = default;

std::string CAlarmManagerUIPlugin::GetPluginName()
{
    return "AlarmManagerUI";
}

// The entry is meant for every user of the host, so the plug-in names the right
// that hosts grant by default rather than one that no host knows of.
std::string CAlarmManagerUIPlugin::GetRightName()
{
    // DefaultRight's text, made from the literal: copying the string object would make
    // the library import the standard library's allocating copy.
    return std::string("Default Right");
}

bool CAlarmManagerUIPlugin::AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager)
{
    return m_registry && m_registry->AddUnique(manager);
}

bool CAlarmManagerUIPlugin::HostHookA()
{
    return true;
}

bool CAlarmManagerUIPlugin::HostHookB()
{
    return true;
}

void CAlarmManagerUIPlugin::HostHookC()
{
}

void CAlarmManagerUIPlugin::CreateUI()
{
    // Once released there is no registry, and a widget must never be built without one.
    if (m_ui || !m_registry)
        return;
    m_ui = new CAlarmManagerUI(m_registry);
}

void CAlarmManagerUIPlugin::Release()
{
    // Released from here on, whatever a host object calls while the teardown waits for
    // the widget's construction to return (see CAlarmManagerUI::Dispose).
    CAlarmManagerUI *ui = m_ui;
    LumoPluginAPI::ResourceManagerRegistry *registry = m_registry;
    m_ui = nullptr;
    m_registry = nullptr;
    // Nothing of the host is asked again, even by a fill under way: the host may free
    // its managers as soon as Release returns.
    if (registry)
        registry->ForgetManagers();
    if (ui)
        ui->Dispose(registry); // the widgets, the UI object, then the registry
    else
        delete registry;
}

LumoPluginAPI::IAbstractUI *CAlarmManagerUIPlugin::GetUI()
{
    return m_ui;
}

} // namespace AlarmManagerUI
