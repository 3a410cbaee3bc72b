// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/host_sequence.h>

namespace LumoPluginTestKit {

// Drives a plug-in through one fixed order of host calls and notes each answer in a result,
// without stopping at a refusal or a missing object.
LumoPluginHost::EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    return LumoPluginHost::readEntry(widget);
}

HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers)
{
    HostSequenceResult result;
    result.uiBeforeCreateUI = api->GetUI() != nullptr;
    // A refusal does not end the loop: three managers with one refused give 2.
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers)
        result.managersTaken += api->AddResourceManager(manager) ? 1 : 0;
    api->CreateUI();
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    result.uiBuilt = ui != nullptr;
    LumoPluginAPI::IAbstractWidget *widget = ui ? ui->GetWidget() : nullptr;
    result.widgetBuilt = widget != nullptr;
    // Without a widget, the checks below keep their initial false.
    if (widget) {
        result.widgetStable = ui->GetWidget() == widget;
        result.entry = LumoPluginHost::readEntry(widget);
        result.entryStable = result.entry == LumoPluginHost::readEntry(widget);
        // Needs the entry read above, whose name it searches for.
        result.foundByName = ui->FindWidget(result.entry.widgetName) == widget;
    }
    api->Release();
    // With no managers there is none to offer again, so this is true without a call.
    result.releasedRefusesManagers = managers.empty() || !api->AddResourceManager(managers.front());
    return result;
}

} // namespace LumoPluginTestKit
