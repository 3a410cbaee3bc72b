// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_runner_p.h"

#include "logging_p.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace LumoPluginHost {

namespace {

// In the child, between fork and exec: the plug-in's kill(0, ...) stays in its own group.
void enterOwnGroup()
{
    setpgid(0, 0);
}

class GroupedProcess final : public QProcess
{
public:
#if QT_VERSION_MAJOR < 6
protected:
    void setupChildProcess() override { enterOwnGroup(); }
#else
    GroupedProcess() { setChildProcessModifier(enterOwnGroup); }
#endif
};

bool isStepName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

bool isBase64(const QByteArray &text)
{
    if (text.size() % 4 != 0)
        return false;
    int padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (!alphabet || padding > 0)
            return false;
    }
    return padding <= 2;
}

// Appends what fits under limit (and one byte more, for the reader to see it was passed).
bool appendBounded(QByteArray &buffer, const QByteArray &chunk, int limit)
{
    if (buffer.size() > limit)
        return false;
    buffer += chunk.left(limit + 1 - buffer.size());
    return buffer.size() <= limit;
}

} // namespace

const char ChildRunner::TokenVariable[] = "LUMO_HOST_REPORT_TOKEN";

ChildRunner::ChildRunner(QString program, QStringList arguments, int timeoutMs)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_timeoutMs(timeoutMs)
{
}

void ChildRunner::setKeepErrors(bool keep)
{
    m_keepErrors = keep;
}

QByteArray ChildRunner::newToken()
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    return QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
}

ChildRunner::Outcome ChildRunner::run() const
{
    const QByteArray token = newToken();
    GroupedProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(TokenVariable), QString::fromLatin1(token));
    child.setProcessEnvironment(environment);
    child.setProgram(m_program);
    child.setArguments(m_arguments);
    if (!m_keepErrors)
        child.setStandardErrorFile(QProcess::nullDevice());

    QByteArray protocol;
    QByteArray errors;
    bool errorsCut = false;
    bool timedOut = false;
    // The group goes whole: the child, and whatever the plug-in forked. Its number is the
    // child's, which QProcess forgets once the child is gone.
    qint64 group = 0;
    auto stopGroup = [&group] {
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
    };
    // Read as it comes, so that a child that floods its output never fills our memory.
    auto readProtocol = [&] {
        if (!appendBounded(protocol, child.readAllStandardOutput(), MaxProtocolBytes))
            stopGroup();
    };
    auto readErrors = [&] {
        const QByteArray chunk = child.readAllStandardError();
        if (!errorsCut && !appendBounded(errors, chunk, MaxKeptErrorBytes)) {
            errors.truncate(MaxKeptErrorBytes);
            errors += "\n(the rest left out)\n";
            errorsCut = true;
        }
    };

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, readProtocol);
    QObject::connect(&child, &QProcess::readyReadStandardError, &loop, readErrors);
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stopGroup();
        child.kill();
    });

    child.start();
    if (!child.waitForStarted()) {
        Outcome outcome;
        outcome.problem = child.errorString();
        return outcome;
    }
    group = child.processId();
    deadline.start(m_timeoutMs);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    deadline.stop();
    stopGroup(); // what the plug-in left running
    if (child.state() != QProcess::NotRunning)
        child.waitForFinished();
    readProtocol();
    if (m_keepErrors)
        readErrors();

    Ending ending;
    if (timedOut) {
        ending.how = Ending::How::Timeout;
    } else {
        ending.how = child.exitStatus() == QProcess::CrashExit ? Ending::How::Signal : Ending::How::Exit;
        ending.code = child.exitCode();
    }
    Outcome outcome = decide(token, protocol, ending);
    outcome.errors = errors;
    return outcome;
}

ChildRunner::Outcome ChildRunner::decide(const QByteArray &token, const QByteArray &protocol, const Ending &ending)
{
    Outcome outcome;
    QString fault;
    bool resultSeen = false;
    QByteArray encoded;
    const QByteArray signature = token + ' ';
    const qsizetype readable = qMin<qsizetype>(protocol.size(), MaxProtocolBytes);
    for (qsizetype at = 0; at < readable;) {
        const qsizetype end = protocol.indexOf('\n', at);
        if (end < 0 || end >= readable) {
            fault = end < 0 && readable - at > MaxLineBytes ? QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes)
                                                            : QStringLiteral("an unfinished line");
            break;
        }
        const QByteArray line = protocol.mid(at, end - at);
        at = end + 1;
        if (line.size() > MaxLineBytes) {
            fault = QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes);
            break;
        }
        // A line that the child did not write: the plug-in does not know the token.
        if (token.isEmpty() || !line.startsWith(signature)) {
            fault = QStringLiteral("a line without the token");
            break;
        }
        const QByteArray body = line.mid(signature.size());
        if (resultSeen) {
            fault = body.startsWith("result ") ? QStringLiteral("a second result") : QStringLiteral("a line after the result");
            break;
        }
        if (body.startsWith("step ") && isStepName(body.mid(5))) {
            outcome.step = QString::fromLatin1(body.mid(5));
        } else if (body.startsWith("result ") && isBase64(body.mid(7))) {
            resultSeen = true;
            encoded = body.mid(7);
            // What the child does after its result is the work of unloading and exiting.
            outcome.step = QStringLiteral("unload");
        } else {
            fault = QStringLiteral("a malformed line");
            break;
        }
    }

    if (protocol.size() > MaxProtocolBytes) {
        outcome.kind = Kind::BadOutput;
        outcome.problem = QStringLiteral("more than %1 bytes of output").arg(MaxProtocolBytes);
    } else if (ending.how == Ending::How::Timeout) {
        outcome.kind = Kind::TimedOut;
    } else if (ending.how == Ending::How::Signal) {
        outcome.kind = Kind::Crashed;
        outcome.signal = ending.code;
        outcome.signalName = signalName(ending.code);
    } else if (!fault.isEmpty()) {
        outcome.kind = Kind::BadOutput;
        outcome.problem = fault;
    } else if (!resultSeen || ending.code != 0) {
        outcome.kind = Kind::Exited;
        outcome.exitCode = ending.code;
    } else {
        outcome.kind = Kind::Finished;
        outcome.result = QByteArray::fromBase64(encoded);
    }
    qCDebug(lcPluginHost, "child ended: kind %d, step %s", int(outcome.kind), qPrintable(outcome.step));
    return outcome;
}

QString ChildRunner::signalName(int number)
{
    const char *abbreviation = sigabbrev_np(number);
    const char *description = strsignal(number);
    const QString name = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                                      : QStringLiteral("signal %1").arg(number);
    return description ? QStringLiteral("%1 (%2)").arg(name, QString::fromLocal8Bit(description)) : name;
}

} // namespace LumoPluginHost
