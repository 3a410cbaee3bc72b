// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// A small library over the installed contract headers, for the ABI guard: one exported
// function for each type of the contract, so that the library's debug information
// describes every interface (its virtual operations and their vtable slots), the manager
// table and the registry. abidw reads it; abidiff compares it with the reference.

#include <LumoPluginContract/host_interfaces.h>
#include <LumoPluginContract/lumoplugincontract_version.h>
#include <LumoPluginContract/manager_table.h>
#include <LumoPluginContract/notification.h>
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#define LUMO_ABI_EXPORT __attribute__((visibility("default")))

extern "C" {
LUMO_ABI_EXPORT void lumo_abi_plugin(LumoPluginAPI::IPluginAPI *) {}
LUMO_ABI_EXPORT void lumo_abi_client_ui_plugin(LumoPluginAPI::IClientUIPluginAPI *) {}
LUMO_ABI_EXPORT void lumo_abi_ui(LumoPluginAPI::IAbstractUI *) {}
LUMO_ABI_EXPORT void lumo_abi_widget(LumoPluginAPI::IAbstractWidget *) {}
LUMO_ABI_EXPORT void lumo_abi_resource_manager(LumoPluginAPI::IAbstractResourceManager *) {}
LUMO_ABI_EXPORT void lumo_abi_tarn_manager(LumoPluginAPI::ITarnManager *) {}
LUMO_ABI_EXPORT void lumo_abi_device_function_manager(DeviceFuncLogical::IDeviceFunctionManager *) {}
LUMO_ABI_EXPORT void lumo_abi_manager_table(LumoPluginAPI::ManagerTable *) {}
LUMO_ABI_EXPORT void lumo_abi_registry(LumoPluginAPI::ResourceManagerRegistry *) {}
LUMO_ABI_EXPORT void lumo_abi_notification(LumoPluginAPI::NotificationKind) {}
LUMO_ABI_EXPORT int lumo_abi_version() { return LUMOPLUGINCONTRACT_VERSION; }
}
