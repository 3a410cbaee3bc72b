#pragma once

#include "plugin_api.h"

#include <QObject>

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
    std::string GetRightName() override;
    bool AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager) override;
    bool HostHookA() override;
    bool HostHookB() override;
    void HostHookC() override;
    void CreateUI() override;
    void Release() override;
    LumoPluginAPI::IAbstractUI *GetUI() override;

private:
    LumoPluginAPI::ResourceManagerRegistry *m_registry;
    CAlarmManagerUI *m_ui;
};

} // namespace AlarmManagerUI
