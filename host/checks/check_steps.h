// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginHost/step_observer.h>

#include <QString>

namespace LumoHost {

/**
 * The steps of the check that runs in this process, so that its failure names the step the
 * plug-in was in ("crashed with SIGSEGV (Segmentation fault) in CreateUI"): a check enters
 * each step before it calls the plug-in, and the validator's child passes every step on to
 * its parent, as an inspection's child does. Without an observer, entering a step does nothing.
 */
class CheckSteps final
{
public:
    /** Every step entered from now on goes to observer. */
    static void setObserver(LumoPluginHost::StepObserver observer);
    /** Tells the observer that step begins; step is a literal. */
    static void enter(const char *step);
    /**
     * The step entered last since the observer was set, for a failure that names it (steps
     * entered while a throw unwinds do not count); empty before any.
     */
    static QString last();
    /**
     * Throws again what the plug-in threw in outcome's run, if it threw, with its step as the
     * last one (the Release after a throw only cleans up).
     */
    static void rethrow(const LumoPluginHost::HostSequence::Outcome &outcome);
    /** An observer for the library's and the test kit's calls that enters each step they name. */
    static LumoPluginHost::StepObserver observer();
};

} // namespace LumoHost
