// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/host_sequence.h>

namespace LumoPluginTestKit {

LumoPluginHost::EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    return LumoPluginHost::readEntry(widget);
}

HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
                                   const LumoPluginHost::StepObserver &onStep)
{
    auto step = [&onStep](const char *name) {
        if (onStep)
            onStep(name);
    };
    HostSequenceResult result;
    step("GetUI");
    result.uiBeforeCreateUI = api->GetUI() != nullptr;
    step("AddResourceManager");
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers)
        result.managersTaken += api->AddResourceManager(manager) ? 1 : 0;
    step("CreateUI");
    api->CreateUI();
    step("GetUI");
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    result.uiBuilt = ui != nullptr;
    step("GetWidget");
    LumoPluginAPI::IAbstractWidget *widget = ui ? ui->GetWidget() : nullptr;
    result.widgetBuilt = widget != nullptr;
    if (widget) {
        result.widgetStable = ui->GetWidget() == widget;
        result.entry = LumoPluginHost::readEntry(widget, onStep);
        result.entryStable = result.entry == LumoPluginHost::readEntry(widget, onStep);
        step("FindWidget");
        result.foundByName = ui->FindWidget(result.entry.widgetName) == widget;
    }
    step("Release");
    api->Release();
    step("AddResourceManager");
    result.releasedRefusesManagers = managers.empty() || !api->AddResourceManager(managers.front());
    return result;
}

} // namespace LumoPluginTestKit
