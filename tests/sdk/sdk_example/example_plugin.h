// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The least a client-UI plug-in needs: a plug-in object, a UI object and one entry. The
// plug-in class, which carries the metadata, is declared in a header, as
// lumo_add_client_ui_plugin asks.

#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#include <QObject>

#include <memory>

class ExampleUi;

class ExamplePlugin final : public QObject, public LumoPluginAPI::IClientUIPluginAPI
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "example_plugin.json")
    Q_INTERFACES(LumoPluginAPI::IClientUIPluginAPI)

public:
    ExamplePlugin();
    ~ExamplePlugin() override;

    // IPluginAPI
    std::string GetPluginName() override;

    // IClientUIPluginAPI
    bool AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager) override;
    bool HostHookA() override;
    bool HostHookB() override;
    void HostHookC() override;
    void CreateUI() override;
    void Release() override;
    LumoPluginAPI::IAbstractUI *GetUI() override;

private:
    std::unique_ptr<LumoPluginAPI::ResourceManagerRegistry> m_registry;
    std::unique_ptr<ExampleUi> m_ui;
};
