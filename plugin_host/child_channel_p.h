// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <LumoPluginHost/step_observer.h>

#include <QByteArray>

namespace LumoPluginHost {

/**
 * The child's side of ChildProtocol: the protocol back to the parent, on the descriptor and
 * with the token that ChildEngine gave the child before any plug-in code runs (far from the
 * usual numbers, closed in whatever the plug-in runs). While it stands, an operator new that
 * finds no memory tells the parent ("oom") and ends the process with
 * ChildProtocol::OutOfMemoryExitCode.
 */
class ChildChannel
{
public:
    /** The protocol on descriptor, each line signed with token. */
    ChildChannel(int descriptor, QByteArray token);
    /** Closes the protocol's descriptor. */
    ~ChildChannel();
    ChildChannel(const ChildChannel &) = delete;
    ChildChannel &operator=(const ChildChannel &) = delete;

    /** Tells the parent that step begins. */
    void sendStep(const char *step) const;
    /** Hands the parent the result, once, as the last line. */
    void sendResult(const QByteArray &payload) const;
    /** An observer that sends every step it hears. */
    StepObserver stepObserver() const;

private:
    void send(const QByteArray &line) const;

    QByteArray m_token;
    int m_descriptor = -1;
};

} // namespace LumoPluginHost
