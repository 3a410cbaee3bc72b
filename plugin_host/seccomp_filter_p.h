// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

namespace LumoPluginHost {

/**
 * The sandbox's seccomp filter, built with libseccomp: every call is allowed but those
 * that reach out of the child (ptrace, process_vm_*, internet and raw sockets, io_uring,
 * mounts, namespaces, kernel programs and modules), which fail with
 * EPERM rather than killing it; clone3 fails with ENOSYS, so that glibc falls back to
 * clone, whose flags the filter can read.
 */
class SeccompFilter final
{
public:
    /** What the filter is to allow or refuse besides its fixed rules. */
    struct Options
    {
        bool allowPtrace = false;    ///< for AddressSanitizer's leak checker, which ptraces its own threads
        bool confineSignals = false; ///< signals only to the child itself and its own process group
    };

    /** Whether the kernel filters system calls (and libseccomp can tell). */
    static bool available();

    /** Loads the filter into this thread and what it starts; needs no new privileges first. */
    static bool install(const Options &options);

    /**
     * Loads a second filter that makes every start of a process or thread (clone, fork,
     * vfork) wait until another process answers it on the descriptor returned (a seccomp
     * listener; -1 on failure); the first filter's refusals still come first.
     */
    static int installStartCounter();

    /** What answerStart() did. */
    enum class Answer {
        Allowed, ///< a start went on
        Gone,    ///< a start was refused, or none was waiting any more (a signal interrupted it)
        Failed,  ///< no memory to answer with
    };

    /**
     * Answers the start waiting on listener, if one still is: it goes on, or fails with
     * EAGAIN as fork does past its bound.
     */
    static Answer answerStart(int listener, bool allow);
};

} // namespace LumoPluginHost
