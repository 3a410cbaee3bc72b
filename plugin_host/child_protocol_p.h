// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * The line protocol of a child that runs a plug-in's code (an inspection, a check), as the
 * parent reads it: each line behind a random token that only that child is given,
 * "TOKEN step NAME" before each step, then exactly once "TOKEN result BASE64", the caller's
 * payload; a child whose allocation failed under its memory limit says "TOKEN oom" as its
 * last line. The parent believes a result only when every line carries the token and is
 * well formed, the result comes last, and the child exits 0. ChildEngine runs the children,
 * ChildChannel is their side.
 */
class ChildProtocol
{
public:
    /** The largest report that a result carries (the payload, as the caller made it), as the host's manual promises. */
    static constexpr int MaxReportBytes = 4 << 20;
    /**
     * The longest protocol line read, a longer one is BadOutput: the result line of a
     * report of MaxReportBytes in base64, with room for the token, the word and what the
     * caller wraps around its report.
     */
    static constexpr int MaxLineBytes = (MaxReportBytes + (64 << 10) + 2) / 3 * 4 + 256;
    /** The most protocol read, the longest result and its steps; more is BadOutput, and the child is stopped. */
    static constexpr int MaxProtocolBytes = MaxLineBytes + (1 << 20);
    /** The most of the child's standard error kept, when it is kept. */
    static constexpr int MaxKeptErrorBytes = 1 << 20;
    /** The exit code of a child that ran out of memory, once it said so ("TOKEN oom"). */
    static constexpr int OutOfMemoryExitCode = 113;

    /** How a child's run ended. */
    enum class Kind {
        Finished,   ///< exit code 0 and a well-formed protocol, its result last
        TimedOut,   ///< out of time; step is the last one heard
        Crashed,    ///< ended by a signal (signal, signalName, step)
        Exited,     ///< a normal exit without a result (any code, 0 too), or a non-zero one after it
        BadOutput,  ///< an unsigned or malformed line, a second result, anything after it, too much
        NotStarted, ///< no child could be started (problem says why); no plug-in code ran
        OutOfMemory, ///< the child said that an allocation failed under its memory limit; step
        NotConfined, ///< the child could not be confined (Sandbox::ConfinementFailedExitCode before any step)
    };

    /** How the child's process terminated, as decide() takes it. */
    struct Termination
    {
        enum class How { Exit, Signal, Timeout };
        How how = How::Exit;
        int code = 0; ///< the exit code, or the signal number
    };

    /** What a run gave. */
    struct Outcome
    {
        Kind kind = Kind::NotStarted;
        QByteArray result;  ///< Finished: the payload, decoded
        QString step;       ///< the step the child was in: the last one heard, "unload" once the result was out
        int exitCode = 0;   ///< Exited: the exit code
        int signal = 0;     ///< Crashed: the signal number
        QString signalName; ///< Crashed: "SIGSEGV (Segmentation fault)"
        QString problem;    ///< BadOutput, NotStarted: what was wrong, in one line
        QByteArray errors;  ///< the child's standard error, when kept
    };

    /**
     * The outcome of protocol (what the child wrote on its descriptor, at most
     * MaxProtocolBytes + 1 bytes of it) read with token, for a process that ended so. A
     * protocol over the bound is BadOutput whatever the termination (the parent stopped the
     * child); then a well-formed "oom" is OutOfMemory whatever the termination; otherwise a
     * timeout or a signal comes first, then the protocol's faults, then the exit code. An
     * exit with Sandbox::ConfinementFailedExitCode before any line is NotConfined.
     */
    static Outcome decide(const QByteArray &token, const QByteArray &protocol, const Termination &termination);

    /** The signal's name and description: "SIGSEGV (Segmentation fault)". */
    static QString signalName(int number);

    /** A fresh random token, as each child is given. */
    static QByteArray newToken();
};

} // namespace LumoPluginHost
