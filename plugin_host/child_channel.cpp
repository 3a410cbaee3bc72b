// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_channel_p.h"

#include "child_protocol_p.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <unistd.h>

namespace LumoPluginHost {

namespace {

// The line that says an allocation failed, made in advance: by then nothing may allocate.
char outOfMemoryLine[96];
size_t outOfMemoryLength = 0;
int outOfMemoryDescriptor = -1;

void onOutOfMemory()
{
    for (size_t sent = 0; sent < outOfMemoryLength;) {
        const ssize_t written = write(outOfMemoryDescriptor, outOfMemoryLine + sent, outOfMemoryLength - sent);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        sent += size_t(written);
    }
    _exit(ChildProtocol::OutOfMemoryExitCode);
}
} // namespace

ChildChannel::ChildChannel(int descriptor, QByteArray token)
    : m_token(std::move(token))
    , m_descriptor(descriptor)
{
    const QByteArray line = m_token + " oom\n";
    if (m_descriptor >= 0 && size_t(line.size()) <= sizeof outOfMemoryLine) {
        std::memcpy(outOfMemoryLine, line.constData(), size_t(line.size()));
        outOfMemoryLength = size_t(line.size());
        outOfMemoryDescriptor = m_descriptor;
        // Called by operator new when memory runs out (under the engine's limit on the child), before it throws.
        std::set_new_handler(onOutOfMemory);
    }
}

ChildChannel::~ChildChannel()
{
    if (outOfMemoryDescriptor == m_descriptor && m_descriptor >= 0) {
        std::set_new_handler(nullptr);
        outOfMemoryDescriptor = -1;
    }
    if (m_descriptor >= 0)
        close(m_descriptor);
}

void ChildChannel::sendStep(const char *step) const
{
    send(QByteArray("step ") + step + '\n');
}

void ChildChannel::sendResult(const QByteArray &payload) const
{
    send("result " + payload.toBase64() + '\n');
}

StepObserver ChildChannel::stepObserver() const
{
    return [this](const char *step) { sendStep(step); };
}

void ChildChannel::send(const QByteArray &unsignedLine) const
{
    if (m_descriptor < 0)
        return;
    const QByteArray line = m_token + ' ' + unsignedLine;
    for (qsizetype sent = 0; sent < line.size();) {
        const ssize_t written = write(m_descriptor, line.constData() + sent, size_t(line.size() - sent));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        sent += written;
    }
}

} // namespace LumoPluginHost
