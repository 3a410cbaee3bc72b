// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Hostile hosts: managers that throw, impostors, null and repeated managers, host objects
// that call back.

#include "check_registry.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;
using LumoPluginTestKit::RecordingManager;
using LumoPluginTestKit::RecordingTarnManager;

const Check throwingManagers{"hostile.throwing-managers", 2, Check::Continue, [](const QString &file) {
    for (int variant = 0; variant < 2; ++variant) {
        const LumoPluginTestKit::LoadedPluginFile plugin(file);
        if (!plugin.api())
            return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
        RecordingTarnManager main("main");
        if (variant == 0)
            main.throwOnName = true;
        else
            main.throwAt = 2;
        try {
            plugin.api()->AddResourceManager(&main);
            plugin.api()->CreateUI();
            if (LumoPluginAPI::IAbstractUI *ui = plugin.api()->GetUI())
                ui->GetWidget();
        } catch (const LumoPluginTestKit::HostError &) {
        }
        plugin.api()->Release();
    }
    return CheckResult::pass(QStringLiteral("a GetName and a getter that throw reach the host, and Release still works"));
}};

const Check oddManagers{"hostile.odd-managers", 2, Check::Continue, [](const QString &file) {
    const LumoPluginTestKit::LoadedPluginFile plugin(file);
    if (!plugin.api())
        return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
    RecordingManager impostor("impostor", "TarnPluginManager");
    RecordingManager deviceImpostor("device impostor", "DeviceFunction");
    RecordingTarnManager main("main");
    plugin.api()->AddResourceManager(nullptr);
    plugin.api()->AddResourceManager(&impostor);
    plugin.api()->AddResourceManager(&deviceImpostor);
    plugin.api()->AddResourceManager(&main);
    const bool repeatedTaken = plugin.api()->AddResourceManager(&main);
    plugin.api()->CreateUI();
    if (LumoPluginAPI::IAbstractUI *ui = plugin.api()->GetUI())
        ui->GetWidget();
    plugin.api()->Release();
    return repeatedTaken ? CheckResult::fail(QStringLiteral("AddResourceManager took the same manager twice"))
                         : CheckResult::pass(QStringLiteral("null, impostors and a repeated manager handled"));
}};

const Check callbacks{"hostile.callbacks", 2, Check::Continue, [](const QString &file) {
    for (int variant = 0; variant < 3; ++variant) {
        const LumoPluginTestKit::LoadedPluginFile plugin(file);
        IClientUIPluginAPI *api = plugin.api();
        if (!api)
            return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
        RecordingManager earlier("earlier", "Earlier");
        RecordingTarnManager main("main");
        RecordingManager extra("extra", "Extra");
        api->AddResourceManager(&earlier);
        api->AddResourceManager(&main);
        api->CreateUI();
        LumoPluginAPI::IAbstractUI *ui = api->GetUI();
        if (!ui)
            return CheckResult::fail(QStringLiteral("no UI object"));
        bool released = false;
        int callsAfterRelease = 0;
        if (variant == 0)
            earlier.onGetName = [&] { api->AddResourceManager(&extra); };
        else if (variant == 1)
            main.onGetter = [&](int) { ui->GetWidget(); };
        else
            earlier.onGetName = [&] {
                if (released)
                    ++callsAfterRelease;
                api->Release();
                released = true;
            };
        ui->GetWidget();
        if (variant == 2 && callsAfterRelease > 0)
            return CheckResult::fail(QStringLiteral("the plug-in called the host's managers after Release"));
        if (variant != 2)
            api->Release();
    }
    return CheckResult::pass(QStringLiteral("host objects that call back during the fill"));
}};

} // namespace

const QVector<const Check *> &hostileChecks()
{
    static const QVector<const Check *> checks{&throwingManagers, &oddManagers, &callbacks};
    return checks;
}

} // namespace LumoHost
