// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "check_steps.h"

#include <exception>
#include <utility>

namespace LumoHost {

namespace {

// A check's child runs one check on one thread: one observer for the whole process.
LumoPluginHost::StepObserver &current()
{
    static LumoPluginHost::StepObserver observer;
    return observer;
}

QString &lastStep()
{
    static QString step;
    return step;
}

// The step of a throw is the one entered before it, not those of the clean-ups while it
// unwinds (a loader's unload).
void keep(const char *step)
{
    if (std::uncaught_exceptions() == 0)
        lastStep() = QString::fromLatin1(step);
}

} // namespace

void CheckSteps::setObserver(LumoPluginHost::StepObserver observer)
{
    current() = std::move(observer);
    lastStep().clear();
}

void CheckSteps::enter(const char *step)
{
    keep(step);
    if (current())
        current()(step);
}

QString CheckSteps::last()
{
    return lastStep();
}

void CheckSteps::rethrow(const LumoPluginHost::HostSequence::Outcome &outcome)
{
    if (!outcome.exception)
        return;
    lastStep() = outcome.step;
    std::rethrow_exception(outcome.exception);
}

LumoPluginHost::StepObserver CheckSteps::observer()
{
    return [](const char *step) { enter(step); };
}

} // namespace LumoHost
