// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/host_sequence.h>

#include "logging_p.h"

#include <LumoPluginContract/plugin_api.h>

namespace LumoPluginHost {

HostSequence::HostSequence(Managers managers)
    : m_managers(std::move(managers))
{
}

void HostSequence::setStepObserver(StepObserver observer)
{
    m_observer = std::move(observer);
}

void HostSequence::setWidgetHook(WidgetHook hook)
{
    m_widgetHook = std::move(hook);
}

// The name is stored before the observer hears it, so a throw from the observer is also charged to
// this step. Only the pointer is kept, so the text must stay valid until run() has read it.
void HostSequence::step(const char *name) const
{
    qCDebug(lcPluginHost, "step %s", name);
    m_current = name;
    if (m_observer)
        m_observer(name);
}

// Up to Release, which it calls too.
void HostSequence::drive(LumoPluginAPI::IClientUIPluginAPI *api, Outcome &outcome) const
{
    const auto enter = [this](const char *name) { step(name); };
    const auto release = [&] {
        enter("Release");
        api->Release();
    };
    enter("GetPluginName");
    outcome.pluginName = QString::fromStdString(api->GetPluginName());
    enter("GetRightName");
    outcome.rightName = QString::fromStdString(api->GetRightName());
    enter("AddResourceManager");
    // A manager that is turned down does not end the sequence: three managers with one refusal
    // give 2.
    for (LumoPluginAPI::IAbstractResourceManager *manager : m_managers)
        outcome.managersTaken += api->AddResourceManager(manager) ? 1 : 0;

    enter("CreateUI");
    api->CreateUI();
    enter("GetUI");
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    outcome.uiBuilt = ui != nullptr;
    if (!ui) {
        // Release comes before the result is set, so if it throws, run() reports Threw at Release
        // instead of NoUi.
        release();
        outcome.result = Result::failure(Reason::NoUi, QStringLiteral("the plug-in built no UI object"));
        outcome.step = QStringLiteral("GetUI");
        return;
    }
    enter("GetWidget");
    LumoPluginAPI::IAbstractWidget *widget = ui->GetWidget();
    outcome.widgetBuilt = widget != nullptr;
    // The hook runs before the null check, so it also sees a missing widget.
    if (m_widgetHook)
        m_widgetHook(ui, widget);
    if (!widget) {
        release();
        outcome.result = Result::failure(Reason::NoWidget, QStringLiteral("the plug-in's UI object has no widget"));
        outcome.step = QStringLiteral("GetWidget");
        return;
    }
    // If readEntry() throws, the assignment never happens: entry keeps its defaults and entryRead
    // stays false.
    outcome.entry = readEntry(widget, enter);
    outcome.entryRead = true;
    // The managers must outlive everything the plug-in keeps of them.
    release();
}

HostSequence::Outcome HostSequence::run(LumoPluginAPI::IClientUIPluginAPI *api) const
{
    Outcome outcome;
    m_current = "";
    try {
        drive(api, outcome);
        // Missing UI objects and widgets also return here, with Release already called by drive().
        return outcome;
    } catch (const std::exception &error) {
        outcome.result = Result::failure(
            Reason::Threw, QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what())));
        outcome.exception = std::current_exception();
    } catch (...) {
        outcome.result = Result::failure(Reason::Threw, QStringLiteral("the plug-in threw an exception"));
        outcome.exception = std::current_exception();
    }
    // Copied now because the step() call below overwrites m_current: after a throw in GetTitle,
    // the outcome still names GetTitle.
    outcome.step = QString::fromLatin1(m_current);
    // What it built and holds of the host is still the plug-in's to free.
    if (outcome.step != QLatin1String("Release")) {
        // Catching here keeps a second throw from replacing the failure already recorded.
        try {
            step("Release");
            api->Release();
        } catch (...) {
        }
    }
    return outcome;
}

} // namespace LumoPluginHost
