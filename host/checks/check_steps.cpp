// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "check_steps.h"

#include <utility>

namespace LumoHost {

namespace {

// A check's child runs one check on one thread: one observer for the whole process.
LumoPluginHost::StepObserver &current()
{
    static LumoPluginHost::StepObserver observer;
    return observer;
}

} // namespace

void CheckSteps::setObserver(LumoPluginHost::StepObserver observer)
{
    current() = std::move(observer);
}

void CheckSteps::enter(const char *step)
{
    if (current())
        current()(step);
}

LumoPluginHost::StepObserver CheckSteps::observer()
{
    return [](const char *step) { enter(step); };
}

} // namespace LumoHost
