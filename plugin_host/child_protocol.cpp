// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_protocol_p.h"

#include "logging_p.h"
#include "sandbox_p.h"

#include <QRandomGenerator>

#include <cstring>

namespace LumoPluginHost {

namespace {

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

} // namespace

QByteArray ChildProtocol::newToken()
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    return QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
}

ChildProtocol::Outcome ChildProtocol::decide(const QByteArray &token, const QByteArray &protocol, const Termination &termination)
{
    Outcome outcome;
    QString fault;
    bool resultSeen = false;
    bool outOfMemory = false;
    QByteArray encoded;
    const QByteArray signature = token + ' ';
    const qsizetype readable = qMin<qsizetype>(protocol.size(), MaxProtocolBytes);
    for (qsizetype at = 0; at < readable;) {
        const qsizetype end = protocol.indexOf('\n', at);
        // A result over the bound is the report's size, not a fault of the protocol's.
        const auto tooLong = [&] {
            return protocol.mid(at, signature.size() + 7) == signature + "result "
                       ? QStringLiteral("a report larger than %1 MB").arg(MaxReportBytes >> 20)
                       : QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes);
        };
        if (end < 0 || end >= readable) {
            fault = end < 0 && readable - at > MaxLineBytes ? tooLong() : QStringLiteral("an unfinished line");
            break;
        }
        if (end - at > MaxLineBytes) {
            fault = tooLong();
            break;
        }
        const QByteArray line = protocol.mid(at, end - at);
        at = end + 1;
        // A line that the child did not write: the plug-in does not know the token.
        if (token.isEmpty() || !line.startsWith(signature)) {
            fault = QStringLiteral("a line without the token");
            break;
        }
        const QByteArray body = line.mid(signature.size());
        // The child's last word, in whatever step, the unloading after the result too.
        if (body == "oom") {
            outOfMemory = true;
            break;
        }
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
    } else if (outOfMemory) {
        outcome.kind = Kind::OutOfMemory;
    } else if (termination.how == Termination::How::Timeout) {
        outcome.kind = Kind::TimedOut;
    } else if (termination.how == Termination::How::Signal) {
        outcome.kind = Kind::Crashed;
        outcome.signal = termination.code;
        outcome.signalName = signalName(termination.code);
    } else if (protocol.isEmpty() && termination.code == Sandbox::ConfinementFailedExitCode) {
        outcome.kind = Kind::NotConfined;
    } else if (!fault.isEmpty()) {
        outcome.kind = Kind::BadOutput;
        outcome.problem = fault;
    } else if (!resultSeen || termination.code != 0) {
        outcome.kind = Kind::Exited;
        outcome.exitCode = termination.code;
    } else {
        outcome.kind = Kind::Finished;
        outcome.result = QByteArray::fromBase64(encoded);
    }
    qCDebug(lcPluginHost, "child ended: kind %d, step %s", int(outcome.kind), qPrintable(outcome.step));
    return outcome;
}

QString ChildProtocol::signalName(int number)
{
    const char *abbreviation = sigabbrev_np(number);
    const char *description = strsignal(number);
    const QString name = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                                      : QStringLiteral("signal %1").arg(number);
    return description ? QStringLiteral("%1 (%2)").arg(name, QString::fromLocal8Bit(description)) : name;
}

} // namespace LumoPluginHost
