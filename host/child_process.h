// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QProcess>

namespace LumoHost {

/**
 * A child process for one plug-in or check, in a process group of its own, so that the
 * plug-in can signal neither the host nor its shell (kill(0, ...)), and the whole group,
 * with whatever the plug-in forked, goes when the child is done or times out.
 */
class ChildProcess final : public QProcess
{
public:
    /** A child that will be given a token of its own, for the lines it reports. */
    ChildProcess();
    /** Kills every process left in the child's group. */
    ~ChildProcess() override;

    /**
     * The token that the child puts before every line it reports. A plug-in that writes
     * into the report does not know it, so its lines are refused.
     */
    QByteArray token() const { return m_token; }

    /**
     * The child's side: the token its parent gave it, taken out of the environment (and
     * wiped from the process's memory of it) before any plug-in code runs; empty if none.
     */
    static QByteArray takeToken();

    /** The signal's name and description, as a report says what ended a child: "SIGSEGV (Segmentation fault)". */
    static QString signalName(int number);

    /** Runs the child to its end or to timeoutMs; false when it timed out (and was killed). */
    bool runToEnd(int timeoutMs);

#if QT_VERSION_MAJOR < 6
protected:
    // Qt 5 runs this in the child before the program; Qt 6 takes a modifier instead.
    void setupChildProcess() override;
#endif

private:
    QByteArray m_token;
};

} // namespace LumoHost
