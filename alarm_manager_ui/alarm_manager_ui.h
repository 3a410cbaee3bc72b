#pragma once

#include "plugin_api.h"

#include <QVector>

namespace LumoPluginAPI {
class ResourceManagerRegistry;
}

namespace AlarmManagerUI {

class CAlarmManagerWidget;

/** The module's UI object: builds the home-page entry widget on first request and keeps it. */
class CAlarmManagerUI final : public LumoPluginAPI::IAbstractUI
{
public:
    /** Borrows registry for the widgets it builds. */
    explicit CAlarmManagerUI(LumoPluginAPI::ResourceManagerRegistry *registry);
    /** Frees the list only; the widgets go with DestroyWidgets. */
    ~CAlarmManagerUI() override;

    CAlarmManagerUI(const CAlarmManagerUI &) = delete;
    CAlarmManagerUI &operator=(const CAlarmManagerUI &) = delete;

    // IAbstractUI
    LumoPluginAPI::IAbstractWidget *GetWidget() override;
    LumoPluginAPI::IAbstractWidget *FindWidget(const std::string &name) override;

    /** Deletes every widget built so far and empties the list. */
    void DestroyWidgets();

private:
    QVector<CAlarmManagerWidget *> m_widgets;
    LumoPluginAPI::ResourceManagerRegistry *m_registry;
};

} // namespace AlarmManagerUI
