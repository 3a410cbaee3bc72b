// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QProcess>

#include <unistd.h>

/**
 * A process in a session of its own: tests run lumo-host (and so its misbehaving plug-ins)
 * in one, so that no plug-in's signal to its group, nor the host's, can reach the test's.
 */
class SessionProcess final : public QProcess
{
public:
#if QT_VERSION_MAJOR >= 6
    SessionProcess() { setChildProcessModifier([] { setsid(); }); }
#else
protected:
    void setupChildProcess() override { setsid(); }
#endif
};
