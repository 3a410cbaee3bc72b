// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The host's whole lifecycle, as the suite's hosts drive it.

#include "check_registry.h"
#include "check_steps.h"
#include "check_support.h"

#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginTestKit/loaded_plugin_file.h>

#include <optional>
#include <string>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;

// An empty string from freshSequence() means that the sequence held, and any other text becomes
// the failure's message. The result is read on the pass path alone, for the widget's name.
const Check sequence{"lifecycle.sequence", 1, Check::Continue,
    "the host's whole sequence: GetUI null before CreateUI, GetWidget stable, FindWidget by the widget's own "
    "name, every descriptor value read twice alike, AddResourceManager false after Release",
    [](const QString &file) {
    LumoPluginTestKit::HostSequenceResult result;
    const QString problem = freshSequence(file, &result);
    return problem.isEmpty()
               ? CheckResult::pass(QStringLiteral("entry %1").arg(QString::fromStdString(result.entry.widgetName)))
               : CheckResult::fail(problem);
}};

// The second run starts only when the first gave no problem, so the message always belongs to the
// first run that failed.
const Check twice{"lifecycle.twice", 1, Check::Continue,
    "the whole sequence twice over, a fresh object each time",
    [](const QString &file) {
    QString problem = freshSequence(file);
    if (problem.isEmpty())
        problem = freshSequence(file);
    return problem.isEmpty() ? CheckResult::pass(QStringLiteral("the whole sequence twice over, a fresh object each time"))
                             : CheckResult::fail(problem);
}};

const Check findWidgetNames{"lifecycle.find-widget-names", 1, Check::Continue,
    "FindWidget refuses other names",
    [](const QString &file) {
    const LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
    IClientUIPluginAPI *api = plugin.api();
    if (!api)
        return CheckResult::fail(QStringLiteral("no client-UI plug-in object: %1").arg(plugin.result().message()));
    // While the widget lives: names it is not known by.
    std::optional<std::string> found;
    LumoPluginHost::HostSequence sequence;
    sequence.setStepObserver(CheckSteps::observer());
    // The hook writes to found by reference, which holds because run() is called in this same
    // scope. Without a widget it has no name to vary and leaves the case to the widgetBuilt test
    // below.
    sequence.setWidgetHook([&](LumoPluginAPI::IAbstractUI *ui, LumoPluginAPI::IAbstractWidget *widget) {
        if (!widget)
            return;
        sequence.step("GetWidgetName");
        const std::string name = widget->GetWidgetName();
        sequence.step("FindWidget");
        // For a widget named "Clock" this asks for "Clock ", an empty name and "Clockx". Once a
        // name has found a widget the others are not asked for, so the report shows the first.
        for (const std::string &other : {name + " ", std::string(), name + "x"}) {
            if (!found && ui->FindWidget(other))
                found = other;
        }
    });
    const LumoPluginHost::HostSequence::Outcome outcome = sequence.run(api);
    // Comes before the outcome is judged: whatever it throws ends the check without a result.
    CheckSteps::rethrow(outcome);
    // Needed before found is read, since a run that built no widget leaves found empty too and
    // would pass.
    if (!outcome.widgetBuilt)
        return CheckResult::fail(QStringLiteral("no UI object or widget"));
    if (found)
        return CheckResult::fail(
            QStringLiteral("FindWidget(\"%1\") found a widget").arg(QString::fromStdString(*found)));
    return CheckResult::pass(QStringLiteral("FindWidget refuses other names"));
}};

} // namespace

const QVector<const Check *> &lifecycleChecks()
{
    // A check defined above reaches the callers only when its address is listed here. The pointers
    // stay valid because the checks live at namespace scope.
    static const QVector<const Check *> checks{&sequence, &twice, &findWidgetNames};
    return checks;
}

} // namespace LumoHost
