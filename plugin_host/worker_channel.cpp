// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "worker_channel_p.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {
// Above the descriptors that a plug-in's own opening would take first, as the protocol's.
constexpr int lowestItemDescriptor = 512;
// The longest item line read; the parent's are file names and check names.
constexpr qsizetype longestItem = 1 << 20;
} // namespace

WorkerChannel::WorkerChannel()
    : m_descriptor(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, lowestItemDescriptor))
{
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
}

WorkerChannel::~WorkerChannel()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool WorkerChannel::next(QByteArray *item) const
{
    while (m_descriptor >= 0) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            *item = QByteArray::fromBase64(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            return true;
        }
        if (m_buffer.size() > longestItem)
            return false;
        char chunk[4096];
        const ssize_t size = read(m_descriptor, chunk, sizeof chunk);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return false;
        m_buffer.append(chunk, size);
    }
    return false;
}

} // namespace LumoPluginHost
