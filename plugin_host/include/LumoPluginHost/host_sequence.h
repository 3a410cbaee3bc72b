// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/entry_values.h>
#include <LumoPluginHost/result.h>
#include <LumoPluginHost/step_observer.h>

#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace LumoPluginAPI {
class IAbstractResourceManager;
class IAbstractUI;
class IAbstractWidget;
class IClientUIPluginAPI;
} // namespace LumoPluginAPI

namespace LumoPluginHost {

/**
 * The host's sequence on one plug-in object, as every host of the suite drives it once
 * PluginLoader::load() gave the object: the plug-in's names (GetPluginName, GetRightName),
 * the host's managers (AddResourceManager, each in the order given), the UI object
 * (CreateUI, GetUI), its widget (GetWidget), the home-page entry (readEntry()), and
 * Release, whatever came before. lumo-host's inspection, PluginScanner's children, the
 * test kit's RunHostSequence and the validator all run this one.
 *
 * Each step is named to the StepObserver before it runs, so that a host that isolates
 * plug-ins can say where a crash happened. What the plug-in throws ends the sequence as
 * Reason::Threw at the step that threw; Release is still called then (unless it was
 * Release that threw), and what it throws that time is dropped.
 *
 * @code
 * LumoPluginHost::HostSequence sequence({&mainManager, &deviceFunctions});
 * sequence.setStepObserver(onStep);
 * const LumoPluginHost::HostSequence::Outcome outcome = sequence.run(loader.api());
 * if (!outcome)
 *     qWarning("%s: %s in %s", qPrintable(outcome.reasonKey()), qPrintable(outcome.message()),
 *              qPrintable(outcome.step));
 * loader.unload();
 * @endcode
 *
 * The managers must outlive the run; after Release the plug-in asks them nothing more.
 */
class HostSequence final
{
public:
    /** The host's managers, handed to the plug-in in this order. */
    using Managers = std::vector<LumoPluginAPI::IAbstractResourceManager *>;
    /**
     * Called once GetWidget has answered (widget is null when it gave none), before the entry
     * is read: a host that counts what the plug-in asked while it built the widget, or a test
     * that asks the UI object more, does it here, naming each call of the plug-in with step()
     * first. What it throws ends the sequence as the plug-in's throw does, at the step named last.
     */
    using WidgetHook = std::function<void(LumoPluginAPI::IAbstractUI *ui, LumoPluginAPI::IAbstractWidget *widget)>;

    /** What a run found: success or the failure with the step it failed in, and what the plug-in answered. */
    struct Outcome
    {
        /** Success, or Reason::NoUi, Reason::NoWidget or Reason::Threw. */
        Result result;
        /** The step that failed ("GetUI", "GetWidget", the operation that threw); empty on success. */
        QString step;
        /** What the plug-in threw, for a caller that passes it on (std::rethrow_exception); null when nothing. */
        std::exception_ptr exception;

        QString pluginName;    ///< GetPluginName's answer
        QString rightName;     ///< GetRightName's answer
        int managersTaken = 0; ///< how often AddResourceManager answered true
        bool uiBuilt = false;     ///< GetUI gave a UI object after CreateUI
        bool widgetBuilt = false; ///< GetWidget gave a widget
        /** The widget's values; read in full only when entryRead. */
        EntryValues entry;
        bool entryRead = false; ///< readEntry() returned

        /** True on success. */
        bool isOk() const { return result.isOk(); }
        /** True on success. */
        explicit operator bool() const { return isOk(); }
        /** Why it failed; Reason::None on success. */
        Reason reason() const { return result.reason(); }
        /** The stable key of reason(); empty on success. */
        QString reasonKey() const { return result.reasonKey(); }
        /** What was found, in one line; empty on success. */
        QString message() const { return result.message(); }
    };

    /** A sequence that hands the plug-in managers (none is allowed). */
    explicit HostSequence(Managers managers = {});

    /** Hears the name of each step before it runs; the entry's are readEntry()'s. */
    void setStepObserver(StepObserver observer);
    /** Calls hook once GetWidget has answered; see WidgetHook. */
    void setWidgetHook(WidgetHook hook);

    /**
     * Runs the sequence on api, a plug-in object not yet handed any manager; Release ends it.
     * One run at a time: the run keeps the step it is in.
     */
    Outcome run(LumoPluginAPI::IClientUIPluginAPI *api) const;

    /**
     * Names the step about to run, for a WidgetHook that calls the plug-in: the observer hears
     * it, and a throw from here on is this step's (Outcome::step). name is a literal.
     */
    void step(const char *name) const;

private:
    void drive(LumoPluginAPI::IClientUIPluginAPI *api, Outcome &outcome) const;

    Managers m_managers;
    StepObserver m_observer;
    WidgetHook m_widgetHook;
    mutable const char *m_current = ""; // the step that runs
};

} // namespace LumoPluginHost
