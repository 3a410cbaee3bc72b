// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>

#include <QObject>
#include <QPointer>

namespace LumoPluginAPI {
class ResourceManagerRegistry;
}

namespace AlarmManagerUI {

class CAlarmManagerUI;

/**
 * The module's plug-in object: the host's client-UI plug-in for the alarm manager,
 * whose UI object contributes the "Event Config" home-page entry.
 */
class CAlarmManagerUIPlugin final : public QObject, public LumoPluginAPI::IClientUIPluginAPI
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "alarm_manager_ui_plugin.json")
    Q_INTERFACES(LumoPluginAPI::IClientUIPluginAPI)

public:
    explicit CAlarmManagerUIPlugin(QObject *parent = nullptr);
    // Releases the QObject part only: the registry and the UI object go with Release.
    ~CAlarmManagerUIPlugin() override;

    // IPluginAPI
    std::string GetPluginName() override;

    // IClientUIPluginAPI
    //
    // A host object may call back into the plug-in while the widget's construction
    // fills the manager table (from GetName or a getter). Each operation then does as
    // noted beside it; the widget's own operations are noted in CAlarmManagerUI.
    std::string GetRightName() override;
    /** During the fill too: taken, and asked by the fill's later lookups in its turn. False after Release. */
    bool AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager) override;
    bool HostHookA() override;
    bool HostHookB() override;
    void HostHookC() override;
    /** Nothing when a UI object exists (so nothing during the fill) or after Release. */
    void CreateUI() override;
    /**
     * Called during the fill, the plug-in is released at once: it asks nothing more of
     * the host's managers (the fill's remaining steps find no main manager), GetUI
     * answers null and AddResourceManager false. The widgets, the UI object and the
     * registry go when the widget's construction returns, and that GetWidget answers null.
     */
    void Release() override;
    /** The UI object; during the fill the same one, null once Release was called. */
    LumoPluginAPI::IAbstractUI *GetUI() override;

    /**
     * qt_plugin_instance's body: the object that holder tracks, or a new one stored in
     * it when it tracks none. Safe for concurrent callers: they all get one object (a
     * deletion of that object must not overlap with them). An allocation failure leaves
     * holder as it was and leaks nothing.
     */
    static QObject *Instance(QPointer<QObject> &holder);

private:
    LumoPluginAPI::ResourceManagerRegistry *m_registry;
    CAlarmManagerUI *m_ui;
};

} // namespace AlarmManagerUI

// moc writes qt_plugin_instance from Q_PLUGIN_METADATA with this macro. Qt's own tests
// and sets its holder unguarded, and leaks the object when tracking it fails; ours keeps
// the function-local guarded holder and hands the rest to CAlarmManagerUIPlugin::Instance.
#if defined(QT_STATICPLUGIN)
#error "the module is built as a shared plug-in only"
#endif
#undef Q_PLUGIN_INSTANCE
#define Q_PLUGIN_INSTANCE(IMPLEMENTATION) \
    { \
        static QPointer<QObject> _instance; \
        return IMPLEMENTATION::Instance(_instance); \
    }
