// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginHost/entry_values.h>
#include <LumoPluginHost/step_observer.h>

#include <QString>

#include <string>
#include <vector>

namespace LumoPluginTestKit {

/** The descriptor values of a widget: now LumoPluginHost::EntryValues. */
using EntryValues [[deprecated("use LumoPluginHost::EntryValues")]] = LumoPluginHost::EntryValues;

/** Reads every descriptor value of widget once: now LumoPluginHost::readEntry(). */
[[deprecated("use LumoPluginHost::readEntry()")]] LumoPluginHost::EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget);

/** What a plug-in answered along the host's whole sequence (see RunHostSequence). */
struct HostSequenceResult
{
    bool uiBeforeCreateUI = true;      ///< GetUI gave an object before CreateUI (it must not)
    int managersTaken = 0;             ///< AddResourceManager answered true this often
    bool uiBuilt = false;              ///< GetUI gave an object after CreateUI
    bool widgetBuilt = false;          ///< GetWidget gave a widget
    bool widgetStable = false;         ///< a second GetWidget gave the same widget
    bool foundByName = false;          ///< FindWidget by the widget's own name gave it
    LumoPluginHost::EntryValues entry; ///< the widget's values, read twice
    bool entryStable = false;          ///< both reads gave the same values
    bool releasedRefusesManagers = false; ///< AddResourceManager answered false after Release
};

/**
 * Drives api through the host's sequence (LumoPluginHost::HostSequence: the plug-in's names,
 * AddResourceManager for each manager, CreateUI, GetUI, GetWidget, the descriptor values,
 * Release), asking the plug-in more than a host does: GetUI before it all, and once the
 * widget is built, GetWidget again, the descriptor values again and FindWidget by its name;
 * one more AddResourceManager after Release. What the plug-in throws passes to the caller,
 * once Release was called. The managers must outlive the call. onStep, when given, hears
 * the name of each operation before it is called (see
 * LumoPluginHost::HostSequence::setStepObserver()), as a test that runs the plug-in in a
 * child process passes them on to name the step of a crash.
 */
HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
                                   const LumoPluginHost::StepObserver &onStep = {});

} // namespace LumoPluginTestKit
