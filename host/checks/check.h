// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

#include <utility>

namespace LumoHost {

/** The outcome of one check on one plug-in file. */
struct CheckResult
{
    /** The reason key of a failure that the check itself judged (JUnit's failure type). */
    static constexpr const char *FailedKey = "failed";
    /** The reason key of a check that did not run, a gate before it having failed. */
    static constexpr const char *NotRunKey = "not-run";

    QString name;    ///< the check's name ("file.exports")
    int level = 1;   ///< the strictness level it belongs to
    bool passed = false;
    /** One line: what the check found there when it passed, what was wrong when it failed. */
    QString finding;
    /**
     * A failure's stable key: FailedKey, NotRunKey, "threw", or the library's key of how the
     * check's process ended ("crashed", "timed-out", ...); empty when it passed.
     */
    QString reasonKey;
    /** How long the check's process ran, in milliseconds; 0 when it did not run. */
    qint64 milliseconds = 0;

    /** Passed, having found what found says. */
    static CheckResult pass(QString found)
    {
        CheckResult result;
        result.passed = true;
        result.finding = std::move(found);
        return result;
    }
    /** Failed, for the reason why says, under reasonKey. */
    static CheckResult fail(QString why, QString reasonKey = QLatin1String(FailedKey))
    {
        CheckResult result;
        result.finding = std::move(why);
        result.reasonKey = std::move(reasonKey);
        return result;
    }
};

/**
 * One check of the validator: its name and level, whether it is a gate, what it checks in
 * one line (the summary that --validate --list and the manual page print), and what it does.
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
    /** What it checks, as a sentence without its full stop ("exactly Qt's two entry points exported"). */
    const char *summary;
    CheckResult (*run)(const QString &file);
};

} // namespace LumoHost
