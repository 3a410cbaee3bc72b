// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>

namespace LumoPluginAPI {
class ResourceManagerRegistry;
}

namespace AlarmManagerUI {

class CAlarmManagerWidget;

/**
 * The module's UI object: builds the home-page entry widget on first request and keeps it.
 *
 * Building the widget fills the manager table, which calls the host's managers, and a
 * host object may call back into the plug-in from there. While the widget is being
 * built, GetWidget and FindWidget answer null (it is listed only once built), and the
 * plug-in's Release takes effect when the construction returns.
 */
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
    /**
     * The widget, built on the first call. Null when called again while it is being
     * built, and when the plug-in was released during its construction.
     */
    LumoPluginAPI::IAbstractWidget *GetWidget() override;
    LumoPluginAPI::IAbstractWidget *FindWidget(const std::string &name) override;

    /** Deletes the widget, if one was built. */
    void DestroyWidgets();

    /**
     * The plug-in's teardown: deletes the widgets, this UI object and then registry,
     * which it takes over. Called while the widget is being built, it does so when
     * that construction has returned, so nothing that the fill uses goes under it.
     */
    void Dispose(LumoPluginAPI::ResourceManagerRegistry *registry);

private:
    friend class WidgetConstruction;
    void disposeNow();

    // The widget list: it never holds more than the one widget, so one pointer, null
    // until the widget is built.
    CAlarmManagerWidget *m_widget = nullptr;
    LumoPluginAPI::ResourceManagerRegistry *m_registry;
    bool m_buildingWidget = false;
    bool m_disposePending = false;
    LumoPluginAPI::ResourceManagerRegistry *m_disposedRegistry = nullptr;
};

} // namespace AlarmManagerUI
