// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "child_process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace LumoHost {

namespace {
// The parent's constructor stores the token under this name in the child's environment, and
// takeToken reads it on the child's side, so both must use the same name.
const char tokenVariable[] = "LUMO_HOST_REPORT_TOKEN";

// In the child, between fork and exec.
void enterOwnGroup()
{
    // Two zeros make the calling process the leader of a new group whose number is its own process
    // id. That is why the parent can signal the whole group with the negated id.
    setpgid(0, 0);
}
} // namespace

ChildProcess::ChildProcess()
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    // Two 64-bit numbers are 16 bytes, so 32 hexadecimal digits, which an environment variable can
    // hold unchanged.
    m_token = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(tokenVariable), QString::fromLatin1(m_token));
    setProcessEnvironment(environment);
#if QT_VERSION_MAJOR >= 6
    setChildProcessModifier(enterOwnGroup);
#endif
}

QByteArray ChildProcess::takeToken()
{
    char *value = std::getenv(tokenVariable);
    if (!value)
        return QByteArray();
    // Copies the text, which has to happen before the storage is overwritten.
    const QByteArray token(value);
    // The environment's own copy, which /proc/self/environ shows, is overwritten too.
    std::memset(value, 'x', std::strlen(value));
    unsetenv(tokenVariable);
    return token;
}

ChildProcess::~ChildProcess()
{
    // The id is 0 when no child runs, and kill with 0 would hit the caller's own group.
    if (processId() > 0)
        ::kill(-pid_t(processId()), SIGKILL);
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished();
    }
}

bool ChildProcess::runToEnd(int timeoutMs)
{
    // Read before waiting, as QProcess resets it to 0 once the child has finished.
    const qint64 group = processId();
    const bool finished = waitForFinished(timeoutMs);
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL); // what the plug-in left running, or the hung child
    // Collects the child just killed, so that QProcess does not still count it as running.
    if (!finished)
        waitForFinished();
    return finished;
}

QString ChildProcess::signalName(int number)
{
    // Gives "SEGV" without the prefix, or null for a number it does not know.
    const char *abbreviation = sigabbrev_np(number);
    const char *description = strsignal(number);
    const QString name = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                                      : QStringLiteral("signal %1").arg(number);
    return description ? QStringLiteral("%1 (%2)").arg(name, QString::fromLocal8Bit(description)) : name;
}

#if QT_VERSION_MAJOR < 6
void ChildProcess::setupChildProcess()
{
    enterOwnGroup();
}
#endif

} // namespace LumoHost
