// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <sys/types.h>

namespace LumoPluginHost {

/**
 * Descriptors handed between processes over a Unix socket (SCM_RIGHTS), with the bytes of
 * one message: the host's items to the fork server, a child's start listener to its
 * supervisor. System calls only, as a forked child may use them.
 */
class DescriptorPassing final
{
public:
    /** The most descriptors one message carries. */
    static constexpr int MostDescriptors = 4;

    /**
     * Sends size bytes (at least one) and count descriptors in one message; what sendmsg
     * answers (the bytes sent, or -1 with errno), a signal's interruption retried.
     */
    static ssize_t send(int socket, const void *bytes, size_t size, const int *descriptors, int count);

    /**
     * Receives one message of at most size bytes into buffer, and its descriptors into
     * descriptors (those not sent stay -1; more than count are closed); *whole is false when
     * the bytes or the descriptors did not all fit. What recvmsg answers: the bytes, 0 at the
     * end, -1 with errno (EINTR left to the caller). The descriptors are close-on-exec.
     */
    static ssize_t receive(int socket, void *buffer, size_t size, int *descriptors, int count, bool *whole);
};

} // namespace LumoPluginHost
