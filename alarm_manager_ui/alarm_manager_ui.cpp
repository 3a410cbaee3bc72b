// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "alarm_manager_ui.h"

#include "alarm_manager_widget.h"
#include <LumoPluginContract/resource_manager_registry.h>

namespace AlarmManagerUI {

// Marks the widget's construction for the calls that a host object makes from within
// it, and runs a teardown that waited for it once the construction returns or throws.
class WidgetConstruction
{
public:
    explicit WidgetConstruction(CAlarmManagerUI &ui) : m_ui(ui) { m_ui.m_buildingWidget = true; }
    ~WidgetConstruction()
    {
        m_ui.m_buildingWidget = false;
        if (m_ui.m_disposePending)
            m_ui.disposeNow();
    }
    WidgetConstruction(const WidgetConstruction &) = delete;
    WidgetConstruction &operator=(const WidgetConstruction &) = delete;

private:
    CAlarmManagerUI &m_ui;
};

CAlarmManagerUI::CAlarmManagerUI(LumoPluginAPI::ResourceManagerRegistry *registry)
    : m_registry(registry)
{
}

CAlarmManagerUI::~CAlarmManagerUI() = default;

LumoPluginAPI::IAbstractWidget *CAlarmManagerUI::GetWidget()
{
    if (m_widget)
        return m_widget;
    // Asked again by a host object that the fill calls: one widget, never a second.
    if (m_buildingWidget)
        return nullptr;

    CAlarmManagerWidget *built;
    bool disposed;
    {
        const WidgetConstruction construction(*this);
        // Kept only once fully built: a throwing construction leaves no widget.
        m_widget = new CAlarmManagerWidget(m_registry, nullptr);
        built = m_widget;
        disposed = m_disposePending;
    } // may delete this
    return disposed ? nullptr : built;
}

// Flattened and comparing byte by byte, as the registry's lookup does, so that the
// library imports no out-of-line string code for it.
__attribute__((flatten)) LumoPluginAPI::IAbstractWidget *CAlarmManagerUI::FindWidget(const std::string &name)
{
    if (!m_widget)
        return nullptr;
    const std::string widgetName = m_widget->GetWidgetName();
    if (widgetName.size() != name.size())
        return nullptr;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (widgetName[index] != name[index])
            return nullptr;
    }
    return m_widget;
}

void CAlarmManagerUI::DestroyWidgets()
{
    delete m_widget;
    m_widget = nullptr;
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
