// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace LumoHost {

/**
 * The reports' way to standard output: unbuffered writes whose every error is kept, so that
 * a full disk or a closed pipe fails the run instead of leaving a cut report behind a
 * status of success. Made before the first report: from then on SIGPIPE is ignored, and
 * a reader that closes the pipe early (`| head -n 1`) ends the run with status 1, quietly,
 * on Qt 5 and Qt 6 alike.
 */
class ReportOutput final
{
public:
    ReportOutput() { std::signal(SIGPIPE, SIG_IGN); }

    /** Writes text (UTF-8); after a failed write, nothing more. */
    void write(const QString &text) { write(text.toUtf8()); }
    /** Writes bytes; after a failed write, nothing more. */
    void write(const QByteArray &bytes)
    {
        for (qint64 done = 0; m_error == 0 && done < bytes.size();) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
            if (written < 0 && errno != EINTR)
                m_error = errno;
            else if (written > 0)
                done += written;
        }
    }

    /** Whether everything was written. */
    bool ok() const { return m_error == 0; }

    /**
     * What went wrong, in one line for standard error; empty when nothing did, or when the
     * reader closed the pipe (which is its own choice, not news to it).
     */
    QString problem() const
    {
        if (m_error == 0 || m_error == EPIPE)
            return QString();
        return QStringLiteral(LUMO_HOST_NAME ": cannot write the report: %1\n")
            .arg(QString::fromLocal8Bit(std::strerror(m_error)));
    }

private:
    int m_error = 0;
};

} // namespace LumoHost
