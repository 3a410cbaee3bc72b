// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "ending_signals.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstddef>

namespace LumoHost {

namespace {

const int endingSignals[] = { SIGHUP, SIGINT, SIGTERM };
constexpr std::size_t signalCount = sizeof endingSignals / sizeof *endingSignals;
// The actions before the first EndingSignals came, put back when the last goes.
struct sigaction previousActions[signalCount];
// More than lumo-host ever holds at once (its stand-in names and its crash journal).
constexpr int levels = 4;
// Atomic because a signal can arrive while a constructor or destructor is changing a slot. The
// handler skips a slot that is null.
std::atomic<EndingSignals::Cleanup> cleanups[levels];
// Counts the living objects and is the next one's slot. The first takes slot 0 and installs the
// handlers, the second takes slot 1, and only when the count is back at 0 are the old actions
// restored.
int used = 0;

void onEndingSignal(int number)
{
    for (int level = levels - 1; level >= 0; --level) {
        if (const EndingSignals::Cleanup cleanup = cleanups[level].load())
            cleanup();
    }
    for (std::size_t index = 0; index < signalCount; ++index) {
        if (endingSignals[index] != number)
            continue;
        const struct sigaction &previous = previousActions[index];
        // SIG_DFL and SIG_IGN are no functions to call, and an SA_SIGINFO handler takes three
        // arguments, so only a plain handler is called on. It then decides whether the process
        // ends.
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) {
            previous.sa_handler(number);
            return;
        }
    }
    signal(number, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // once the handler returns.
    raise(number);
}

} // namespace

EndingSignals::EndingSignals(Cleanup cleanup)
    : m_level(used)
{
    Q_ASSERT(m_level < levels);
    // Q_ASSERT is gone from release builds, so an object too many is turned away here, and the
    // destructor leaves by the same test.
    if (m_level >= levels)
        return;
    // Stored before the handler is installed, so the first signal already finds it.
    cleanups[m_level] = cleanup;
    if (used++ > 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Blocks all three during the handler, so that a SIGTERM cannot break into the cleanup that a
    // SIGINT began.
    for (const int number : endingSignals)
        sigaddset(&action.sa_mask, number);
    for (std::size_t index = 0; index < signalCount; ++index) {
        // With no new action given, sigaction() only reads the present one, which must be known
        // before it is replaced.
        sigaction(endingSignals[index], nullptr, &previousActions[index]);
        if (previousActions[index].sa_handler != SIG_IGN)
            sigaction(endingSignals[index], &action, nullptr);
    }
}

EndingSignals::~EndingSignals()
{
    if (m_level >= levels)
        return;
    cleanups[m_level] = nullptr;
    if (--used > 0)
        return;
    for (std::size_t index = 0; index < signalCount; ++index)
        sigaction(endingSignals[index], &previousActions[index], nullptr);
}

} // namespace LumoHost
