// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

#include <utility>

namespace LumoHost {

/** The outcome of one check on one plug-in file. */
struct CheckResult
{
    QString name;   ///< the check's name ("file.exports")
    int level = 1;  ///< the strictness level it belongs to
    bool passed = false;
    QString reason; ///< one line: what was found when it passed, why not when it failed

    /** Passed, having found what found says. */
    static CheckResult pass(QString found)
    {
        CheckResult result;
        result.passed = true;
        result.reason = std::move(found);
        return result;
    }
    /** Failed, for the reason why says. */
    static CheckResult fail(QString why)
    {
        CheckResult result;
        result.reason = std::move(why);
        return result;
    }
};

/**
 * One check of the validator: its name and level, whether it is a gate, and what it does.
 * Each is defined in the file of its family (checks/<family>_checks.cpp) and listed in
 * that family's table; CheckRegistry gives them all in order. A check runs in a child
 * process of its own, on the absolute path of the file; what the plug-in throws is the
 * check's failure.
 */
struct Check
{
    /** Whether a failure stops the checks after it. */
    enum Flow {
        Continue, ///< the checks after it still run
        Gate,     ///< the checks after it could only fail the same way: they are not run
    };

    const char *name;
    int level;
    Flow flow;
    CheckResult (*run)(const QString &file);
};

} // namespace LumoHost
