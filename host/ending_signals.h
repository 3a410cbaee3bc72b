// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

namespace LumoHost {

/**
 * What lumo-host does when SIGHUP, SIGINT or SIGTERM ends it (a logout, Ctrl-C, a shutdown):
 * while an EndingSignals lives, the signal first runs its cleanup, then what was there before
 * it came (the engine's ending of its children, or the default end). Those that live at once
 * run their cleanups from the last to come, and go in the reverse order they came. A signal
 * ignored from the start (nohup) stays ignored. Only a SIGKILL, which no process sees, runs
 * no cleanup.
 */
class EndingSignals final
{
public:
    /** What a signal runs; async-signal-safe, since it runs in a handler. */
    using Cleanup = void (*)();

    /** Runs cleanup on an ending signal while this lives. */
    explicit EndingSignals(Cleanup cleanup);
    ~EndingSignals();
    EndingSignals(const EndingSignals &) = delete;
    EndingSignals &operator=(const EndingSignals &) = delete;

private:
    int m_level;
};

} // namespace LumoHost
