// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The host side of the benchmarks: managers as cheap as a host's can be, counting
// nothing, and the host's steps that several benchmarks share.

#include <LumoPluginContract/host_interfaces.h>
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <QCoreApplication>
#include <QPluginLoader>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Bench {

// The SDK test kit's managers with their recording off: they answer and count nothing.
class Manager : public LumoPluginTestKit::RecordingManager
{
public:
    explicit Manager(std::string name) : RecordingManager(name, name) { recording = false; }
};

class TarnManager final : public LumoPluginTestKit::RecordingTarnManager
{
public:
    TarnManager() : RecordingTarnManager("main") { recording = false; }
};

class DeviceFunctionManager final : public LumoPluginTestKit::RecordingDeviceFunctionManager
{
public:
    DeviceFunctionManager() : RecordingDeviceFunctionManager("device") { recording = false; }
};

/** Fillers that come before the main manager; their names fit the short-string buffer. */
inline std::string fillerName(int index)
{
    return "Filler" + std::to_string(index);
}

/** The host's managers: `fillers` managers before the main one, then a device-function manager. */
struct HostManagers
{
    explicit HostManagers(int fillers)
    {
        for (int index = 0; index < fillers; ++index)
            owned.push_back(std::make_unique<Manager>(fillerName(index)));
        for (const auto &manager : owned)
            list.push_back(manager.get());
        list.push_back(&main);
        list.push_back(&device);
    }

    /** A registry that holds the managers in order, as the plug-in's does after AddResourceManager. */
    LumoPluginAPI::ResourceManagerRegistry registry() const
    {
        LumoPluginAPI::ResourceManagerRegistry registry;
        for (LumoPluginAPI::IAbstractResourceManager *manager : list)
            registry.AddUnique(manager);
        return registry;
    }

    std::vector<std::unique_ptr<Manager>> owned;
    TarnManager main;
    DeviceFunctionManager device;
    std::vector<LumoPluginAPI::IAbstractResourceManager *> list;
};

/** The name that every lookup of the fill asks for. */
inline const std::string &mainManagerName()
{
    static const std::string name("TarnPluginManager");
    return name;
}

/** Reads the 13 descriptor values, as a host showing the entry does; the sum keeps them used. */
inline std::uintptr_t readEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    return widget->GetWidgetName().size() + std::uintptr_t(widget->GetView() != nullptr)
           + std::uintptr_t(widget->GetTitle().size()) + std::uintptr_t(widget->GetIcon().isNull())
           + std::uintptr_t(widget->GetDescription().size()) + std::uintptr_t(widget->GetImagePath1().size())
           + std::uintptr_t(widget->GetImagePath2().size()) + std::uintptr_t(widget->GetAuxText1().size())
           + std::uintptr_t(widget->GetAuxIcon1().isNull()) + std::uintptr_t(widget->GetAuxText2().size())
           + std::uintptr_t(widget->GetAuxIcon2().isNull()) + std::uintptr_t(widget->GetAuxData().isValid())
           + std::uintptr_t(widget->GetAuxFlag());
}

/** Loads file for real (unload hints cleared), converts its root object and unloads it. */
inline std::uintptr_t loadConvertUnload(const char *file)
{
    QPluginLoader loader(QString::fromUtf8(file));
    loader.setLoadHints(QLibrary::LoadHints());
    const auto converted = reinterpret_cast<std::uintptr_t>(
        qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(loader.instance()));
    loader.unload();
    return converted;
}

/**
 * The host's whole sequence on a fresh plug-in object of the loaded module: managers,
 * CreateUI, GetWidget (with the fill), the 13 reads, Release, and deleting the object.
 */
inline std::uintptr_t hostSequence(QPluginLoader &loader, const HostManagers &managers)
{
    QObject *root = loader.instance();
    auto *api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root);
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers.list)
        api->AddResourceManager(manager);
    api->CreateUI();
    const std::uintptr_t read = readEntry(api->GetUI()->GetWidget());
    api->Release();
    delete root;
    return read;
}

/** The same 13 values made directly: the least that reading them can cost. */
inline std::uintptr_t makeEntryValues()
{
    return std::string("AlarmManagerUI").size()
           + std::uintptr_t(QCoreApplication::translate("QObject", "Event Config").size())
           + std::uintptr_t(QIcon().isNull())
           + std::uintptr_t(QCoreApplication::translate("AlarmManagerUI::CAlarmManagerWidget", "alarm cfg details").size())
           + std::uintptr_t(QString::fromUtf8("./Skin/theme1/homepage/alarmcfg.png").size())
           + std::uintptr_t(QString::fromUtf8("./Skin/theme1/homepage/alarmcfg.png").size())
           + std::uintptr_t(QString::fromUtf8("").size()) + std::uintptr_t(QIcon().isNull())
           + std::uintptr_t(QString::fromUtf8("").size()) + std::uintptr_t(QIcon().isNull())
           + std::uintptr_t(QVariant().isValid()) + 1;
}

} // namespace Bench
