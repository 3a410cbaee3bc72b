// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <LumoPluginHost/step_observer.h>

#include <QByteArray>

namespace LumoPluginHost {

/**
 * The child's side of ChildRunner: the protocol back to the parent. Made before any plug-in
 * code runs, it takes the token out of the environment and moves the protocol from standard
 * output to a descriptor of its own, far from the usual numbers and closed in whatever the
 * plug-in runs; standard output then goes to standard error, so that what the plug-in prints
 * never reaches the protocol. While it stands, an operator new that finds no memory tells the
 * parent ("oom") and ends the process with ChildRunner::OutOfMemoryExitCode.
 */
class ChildChannel
{
public:
    ChildChannel();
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

    /**
     * The token that the parent gave, taken out of the environment (and wiped from the
     * process's memory of it); empty if none.
     */
    static QByteArray takeToken();

private:
    void send(const QByteArray &line) const;

    QByteArray m_token;
    int m_descriptor = -1;
};

} // namespace LumoPluginHost
