#include "alarm_manager_ui_plugin.h"

#include "alarm_manager_ui.h"
#include "resource_manager_registry.h"

namespace AlarmManagerUI {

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
    return LumoPluginAPI::DefaultRight;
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
    if (m_ui) {
        // The UI object's destructor leaves its widgets alone.
        m_ui->DestroyWidgets();
        delete m_ui;
        m_ui = nullptr;
    }
    delete m_registry;
    m_registry = nullptr;
}

LumoPluginAPI::IAbstractUI *CAlarmManagerUIPlugin::GetUI()
{
    return m_ui;
}

} // namespace AlarmManagerUI
