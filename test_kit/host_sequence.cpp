// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/host_sequence.h>

#include <LumoPluginHost/host_sequence.h>

namespace LumoPluginTestKit {

LumoPluginHost::EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    return LumoPluginHost::readEntry(widget);
}

HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
                                   const LumoPluginHost::StepObserver &onStep)
{
    HostSequenceResult result;
    if (onStep)
        onStep("GetUI");
    result.uiBeforeCreateUI = api->GetUI() != nullptr;
    // What a test asks beyond a host: the widget again, its values again, and FindWidget.
    LumoPluginHost::EntryValues again;
    LumoPluginHost::HostSequence sequence(managers);
    sequence.setStepObserver(onStep);
    sequence.setWidgetHook([&](LumoPluginAPI::IAbstractUI *ui, LumoPluginAPI::IAbstractWidget *widget) {
        if (!widget)
            return;
        result.widgetStable = ui->GetWidget() == widget;
        again = LumoPluginHost::readEntry(widget, onStep);
        if (onStep)
            onStep("FindWidget");
        result.foundByName = ui->FindWidget(again.widgetName) == widget;
    });
    const LumoPluginHost::HostSequence::Outcome outcome = sequence.run(api);
    // A test sees what the plug-in threw, as it would without the kit.
    if (outcome.exception)
        std::rethrow_exception(outcome.exception);
    result.managersTaken = outcome.managersTaken;
    result.uiBuilt = outcome.uiBuilt;
    result.widgetBuilt = outcome.widgetBuilt;
    if (outcome.entryRead) {
        result.entry = outcome.entry;
        result.entryStable = outcome.entry == again;
    }
    if (onStep)
        onStep("AddResourceManager");
    result.releasedRefusesManagers = managers.empty() || !api->AddResourceManager(managers.front());
    return result;
}

} // namespace LumoPluginTestKit
