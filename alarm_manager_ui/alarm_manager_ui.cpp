#include "alarm_manager_ui.h"

#include "alarm_manager_widget.h"
#include "resource_manager_registry.h"

namespace AlarmManagerUI {

CAlarmManagerUI::CAlarmManagerUI(LumoPluginAPI::ResourceManagerRegistry *registry)
    : m_registry(registry)
{
}

CAlarmManagerUI::~CAlarmManagerUI() = default;

LumoPluginAPI::IAbstractWidget *CAlarmManagerUI::GetWidget()
{
    if (!m_widgets.isEmpty())
        return m_widgets.first();
    // Asked again by a host object that the fill calls: one widget, never a second.
    if (m_buildingWidget)
        return nullptr;

    m_buildingWidget = true;
    CAlarmManagerWidget *widget = nullptr;
    try {
        widget = new CAlarmManagerWidget(m_registry, nullptr);
        // Listed only once fully built: a throwing construction leaves the list empty.
        m_widgets.append(widget);
    } catch (...) {
        delete widget;
        m_buildingWidget = false;
        if (m_disposePending)
            disposeNow();
        throw;
    }
    m_buildingWidget = false;
    if (m_disposePending) {
        disposeNow();
        return nullptr;
    }
    return widget;
}

LumoPluginAPI::IAbstractWidget *CAlarmManagerUI::FindWidget(const std::string &name)
{
    for (CAlarmManagerWidget *widget : qAsConst(m_widgets)) {
        if (widget->GetWidgetName() == name)
            return widget;
    }
    return nullptr;
}

void CAlarmManagerUI::DestroyWidgets()
{
    for (CAlarmManagerWidget *widget : qAsConst(m_widgets))
        delete widget;
    m_widgets.clear();
}

void CAlarmManagerUI::Dispose(LumoPluginAPI::ResourceManagerRegistry *registry)
{
    m_disposedRegistry = registry;
    m_disposePending = true;
    if (!m_buildingWidget)
        disposeNow();
}

void CAlarmManagerUI::disposeNow()
{
    LumoPluginAPI::ResourceManagerRegistry *registry = m_disposedRegistry;
    DestroyWidgets();
    delete this;
    delete registry;
}

} // namespace AlarmManagerUI
