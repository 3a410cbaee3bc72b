// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/host_sequence.h>

#include <LumoPluginHost/host_sequence.h>

#include <algorithm>

namespace LumoPluginTestKit {

// Drives a plug-in through one fixed order of host calls and notes each answer in a result,
// without stopping at a refusal or a missing object.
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
    std::vector<const char *> heard;
    sequence.setStepObserver([&heard, &onStep](const char *step) {
        heard.push_back(step);
        if (onStep)
            onStep(step);
    });
    sequence.setWidgetHook([&](LumoPluginAPI::IAbstractUI *ui, LumoPluginAPI::IAbstractWidget *widget) {
        if (!widget)
            return;
        sequence.step("GetWidget");
        result.widgetStable = ui->GetWidget() == widget;
        again = LumoPluginHost::readEntry(widget, [&sequence](const char *step) { sequence.step(step); });
        sequence.step("FindWidget");
        result.foundByName = ui->FindWidget(again.widgetName) == widget;
    });
    const LumoPluginHost::HostSequence::Outcome outcome = sequence.run(api);
    // A test sees what the plug-in threw, as it would without the kit, and hears last the step
    // that threw (the Release after it only cleans up).
    if (outcome.exception) {
        const auto threw = std::find_if(heard.rbegin(), heard.rend(),
                                        [&outcome](const char *step) { return outcome.step == QLatin1String(step); });
        if (onStep && threw != heard.rend())
            onStep(*threw);
        std::rethrow_exception(outcome.exception);
    }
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
