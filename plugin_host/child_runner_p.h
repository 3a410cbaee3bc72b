// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * Runs one child process for a plug-in (an inspection, a check) and reads what it reports:
 * the parent's side of ChildChannel. The child runs in a process group of its own, so that
 * the plug-in can signal neither the host nor its shell, and the whole group, with whatever
 * the plug-in forked, is killed when the child ends or runs out of time. The child dies with
 * the thread that started it, and runs under a memory limit (setMemoryLimit).
 *
 * The child speaks a line protocol on a descriptor of its own, each line behind a random
 * token that only it is given: "TOKEN step NAME" before each step, then exactly once
 * "TOKEN result BASE64", the caller's payload; a child whose allocation failed under its
 * memory limit says "TOKEN oom" as its last line. The parent believes a result only when
 * every line carries the token and is well formed, the result comes last, and the child
 * exits 0.
 */
class ChildRunner
{
public:
    /** The environment variable that hands the child its token. */
    static const char TokenVariable[];
    /** The longest protocol line read; a longer one is BadOutput. */
    static constexpr int MaxLineBytes = 1 << 20;
    /** The most protocol read; more is BadOutput, and the child is stopped. */
    static constexpr int MaxProtocolBytes = 4 << 20;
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
        NotStarted, ///< the program did not start (problem says why); no child ran
        OutOfMemory, ///< the child said that an allocation failed under its memory limit; step
    };

    /** How the process ended, as decide() takes it. */
    struct Ending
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
        QByteArray errors;  ///< the child's standard error, when kept (setKeepErrors)
    };

    /** A runner of program with arguments, each run given at most timeoutMs. */
    ChildRunner(QString program, QStringList arguments, int timeoutMs);

    /** Keeps the child's standard error (bounded) in Outcome::errors instead of discarding it. */
    void setKeepErrors(bool keep);

    /**
     * Limits what each child, and everything it starts, may map of private writable memory
     * (RLIMIT_DATA: the heap, anonymous mappings, thread stacks) to bytes; 0 for no limit.
     * Without canLimitMemory() there is none.
     */
    void setMemoryLimit(qint64 bytes);

    /**
     * False in a build with AddressSanitizer, whose shadow memory needs more address space
     * than any limit leaves.
     */
    static bool canLimitMemory();

    /**
     * Makes this process answer for everything that its children start, for a program whose
     * only children are the runner's. It becomes their subreaper, so that what a plug-in
     * starts in a group or session of its own comes back to it once its parent is gone, and
     * every run ends by killing and reaping all of that, once its own child is collected. On
     * SIGINT, SIGTERM and SIGHUP (those not ignored at the call) the process kills its
     * children and all they started, then ends by the signal. Call it once, before any run.
     */
    static void adoptDescendants();

    /** True once adoptDescendants() was called: each run then ends by killChildren(). */
    static bool adoptsDescendants();

    /**
     * In a child between fork and exec: what run() does there (a process group of its own,
     * death with the parent's thread, the memory limit in bytes, 0 for none). parent is the
     * parent's pid; a child whose parent is already gone exits 127. System calls only.
     */
    static void setUpChild(int parent, qint64 memoryLimit);

    /**
     * Kills and reaps every child of this process and whatever each started in its place, until
     * none is left. Async-signal-safe. Reaps the runner's own child too: call it between runs.
     */
    static void killChildren();

    /** Runs the child to its end, or to the time limit, and reads its protocol. */
    Outcome run() const;

    /**
     * The outcome of protocol (what the child wrote on its descriptor, at most
     * MaxProtocolBytes + 1 bytes of it) read with token, for a process that ended so. A
     * protocol over the bound is BadOutput whatever the ending (the runner stopped the
     * child); then a well-formed "oom" is OutOfMemory whatever the ending; otherwise a
     * timeout or a signal comes first, then the protocol's faults, then the exit code.
     */
    static Outcome decide(const QByteArray &token, const QByteArray &protocol, const Ending &ending);

    /** The signal's name and description: "SIGSEGV (Segmentation fault)". */
    static QString signalName(int number);

    /** A fresh random token, as run() gives each child. */
    static QByteArray newToken();

private:
    QString m_program;
    QStringList m_arguments;
    int m_timeoutMs;
    bool m_keepErrors = false;
    qint64 m_memoryLimit = 0;
};

} // namespace LumoPluginHost
