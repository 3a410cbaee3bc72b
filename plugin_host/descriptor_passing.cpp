// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "descriptor_passing_p.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {
// Wraps sendmsg and recvmsg so that one message carries bytes together with open descriptors, as
// SCM_RIGHTS control data. Both directions use a control buffer on the stack, sized here for
// MostDescriptors, and keep no state between calls. Descriptors handed back by the receiving side
// are the caller's to close.
constexpr size_t controlBytes = CMSG_SPACE(sizeof(int) * DescriptorPassing::MostDescriptors);
} // namespace

ssize_t DescriptorPassing::send(int socket, const void *bytes, size_t size, const int *descriptors, int count)
{
    if (count < 0 || count > MostDescriptors) {
        errno = EINVAL;
        return -1;
    }
    alignas(cmsghdr) char control[controlBytes] = {};
    iovec vector{const_cast<void *>(bytes), size};
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    if (count > 0) {
        header.msg_control = control;
        // The buffer length includes trailing padding, cmsg_len below does not: on 64-bit Linux
        // three descriptors give 32 and 28.
        header.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(count));
        cmsghdr *rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int) * size_t(count));
        std::memcpy(CMSG_DATA(rights), descriptors, sizeof(int) * size_t(count));
    }
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a closed peer into EPIPE; otherwise SIGPIPE could end the process.
        sent = sendmsg(socket, &header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

ssize_t DescriptorPassing::receive(int socket, void *buffer, size_t size, int *descriptors, int count, bool *whole)
{
    // Filled before recvmsg, so that the early return on failure or end leaves no stale numbers.
    for (int at = 0; at < count; ++at)
        descriptors[at] = -1;
    alignas(cmsghdr) char control[controlBytes] = {};
    iovec vector{buffer, size};
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    // Full room whatever count is, so that surplus descriptors arrive and can be closed below.
    header.msg_controllen = sizeof control;
    const ssize_t received = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    *whole = received > 0 && !(header.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
    if (received <= 0)
        return received;
    int taken = 0;
    for (cmsghdr *part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
            continue;
        // Takes the header off the length: 28 - 16 leaves 12 bytes, three descriptors.
        const size_t inPart = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t at = 0; at < inPart; ++at) {
            int descriptor;
            std::memcpy(&descriptor, CMSG_DATA(part) + at * sizeof(int), sizeof descriptor);
            if (taken < count) {
                descriptors[taken++] = descriptor;
            } else {
                // Already open in this process, and the caller never learns its number, so it
                // would leak.
                close(descriptor);
                *whole = false;
            }
        }
    }
    return received;
}

} // namespace LumoPluginHost
