#include "alarm_manager_ui.h"

#include "alarm_manager_widget.h"

#include <memory>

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
    // Listed only once fully built: a throwing construction leaves the list empty,
    // and a failing append does not leak the widget.
    std::unique_ptr<CAlarmManagerWidget> widget(new CAlarmManagerWidget(m_registry, nullptr));
    m_widgets.append(widget.get());
    return widget.release();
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

} // namespace AlarmManagerUI
