// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/result.h>

#include <QByteArray>
#include <QString>

namespace LumoPluginHost {

/**
 * What a PluginScanner found of one plug-in file: the report that the host's inspection gave,
 * or how the process that inspected the file ended without one. That process inspected the
 * file alone, so that the verdict is the file's own.
 */
struct ScanVerdict
{
    /** How the inspection ended. */
    enum class Ending {
        Reported,    ///< the inspection gave its report: result is the host's verdict (a refusal or success)
        Crashed,     ///< the process ended by a signal (signal, signalName, step)
        Exited,      ///< the process exited without a report, or with a non-zero code after it (exitCode, step)
        TimedOut,    ///< out of time (step)
        OutOfMemory, ///< an allocation failed under the memory limit (step)
        BadReport,   ///< the process left no readable report (problem, step)
        NotStarted,  ///< no process could be started (problem); never remembered by a ScanCache
        NotConfined, ///< the process could not be confined, and ran none of the plug-in's code; never remembered
    };

    QString file;                    ///< the file as it was named to PluginScanner::scan()
    Ending ending = Ending::NotStarted; ///< how it ended
    /**
     * Reported: what the host's inspection answered (success or a refusal with its reason);
     * otherwise a failure whose reason says how the process ended (Reason::Crashed,
     * Reason::Exited, Reason::TimedOut, Reason::OutOfMemory, Reason::BadReport, or
     * Reason::CannotLoad when it did not start or could not be confined) and whose message says so in one line.
     */
    Result result;
    QByteArray report;  ///< Reported: the host's own report, the bytes its inspection gave
    QString step;       ///< the step the process was in: the last one heard, "unload" once the report was out
    int signal = 0;     ///< Crashed: the signal's number
    QString signalName; ///< Crashed: "SIGSEGV (Segmentation fault)"
    int exitCode = 0;   ///< Exited: the exit code
    QString problem;    ///< BadReport, NotStarted: what was wrong, in one line
    QByteArray errors;  ///< the process's standard error, when kept (PluginScanner::setKeepErrors)
    bool cached = false; ///< true when the verdict came from a ScanCache and no process ran
};

} // namespace LumoPluginHost
