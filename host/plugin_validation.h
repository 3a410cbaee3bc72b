// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "checks/check.h"

#include <LumoPluginHost/result.h>

#include <QString>
#include <QVector>

namespace LumoHost {

/** What the validator found in one plug-in file: its checks, or why it had nothing to check. */
struct PluginValidation
{
    QString file;  ///< absolute
    int level = 1; ///< the level checked
    /** Why the file could not be checked at all (missing, unreadable, ...); success when it was. */
    LumoPluginHost::Result problem;
    QVector<CheckResult> checks; ///< in the registry's order
    /** What was in force around the checks' processes, in one line (Sandbox::Protections::describe()). */
    QString sandbox;

    /** Whether every check passed (and the file could be checked). */
    bool passed() const
    {
        if (!problem.isOk())
            return false;
        for (const CheckResult &check : checks) {
            if (!check.passed)
                return false;
        }
        return true;
    }
};

} // namespace LumoHost
