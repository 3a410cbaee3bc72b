// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "spilled_text.h"

#include "report_output.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace LumoHost {

namespace {

// Read back in pieces of this size, so that no piece costs much memory.
constexpr size_t pieceBytes = 1 << 20;
// Written to the file in pieces of about this size, not a system call for each report.
constexpr int waitingBytes = 64 << 10;

} // namespace

SpilledText::SpilledText()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    m_descriptor = open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_descriptor >= 0)
        return;
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = folder + "/lumo-host-report-XXXXXX";
    m_descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (m_descriptor >= 0)
        unlink(name.constData());
}

SpilledText::~SpilledText()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

void SpilledText::append(const QByteArray &bytes)
{
    if (m_error != 0)
        return;
    if (m_descriptor < 0) {
        m_memory += bytes;
        return;
    }
    // Room for a whole piece at once: growing to it append by append costs Qt 6 a copy in most.
    if (m_waiting.isEmpty())
        m_waiting.reserve(waitingBytes + bytes.size());
    m_waiting += bytes;
    if (m_waiting.size() >= waitingBytes)
        spill();
}

void SpilledText::spill()
{
    const QByteArray bytes = m_waiting;
    m_waiting.clear();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = write(m_descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A full temporary folder: what it took comes back into memory, with the rest.
            if (!readBack()) {
                m_error = errno;
                return;
            }
            m_memory += bytes.mid(done);
            return;
        }
        done += written;
    }
}

bool SpilledText::readBack()
{
    if (lseek(m_descriptor, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> piece(pieceBytes);
    for (;;) {
        const ssize_t got = read(m_descriptor, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        m_memory.append(piece.data(), int(got));
    }
    close(m_descriptor);
    m_descriptor = -1;
    return true;
}

bool SpilledText::writeTo(ReportOutput &out, QString *error)
{
    if (m_error == 0 && m_descriptor >= 0)
        spill();
    if (m_error == 0 && m_descriptor < 0) {
        out.write(m_memory);
        return true;
    }
    if (m_error == 0 && lseek(m_descriptor, 0, SEEK_SET) != 0)
        m_error = errno;
    std::vector<char> piece(pieceBytes);
    while (m_error == 0) {
        const ssize_t got = read(m_descriptor, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            m_error = errno;
        if (got <= 0)
            break;
        out.write(QByteArray::fromRawData(piece.data(), int(got)));
    }
    if (m_error == 0)
        return true;
    *error = QStringLiteral("cannot keep it in %1: %2")
                 .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(m_error)));
    return false;
}

} // namespace LumoHost
