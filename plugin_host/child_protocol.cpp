// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_protocol_p.h"

#include "logging_p.h"
#include "sandbox_p.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>
#include <string>
#include <string_view>

namespace LumoPluginHost {

namespace {

bool isStepName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

// Each byte's value in base64's alphabet; 64 for '=', 255 for a byte outside it.
struct Base64Alphabet
{
    unsigned char value[256];
    constexpr Base64Alphabet()
        : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = 255;
        for (int at = 0; at < 26; ++at) {
            value['A' + at] = static_cast<unsigned char>(at);
            value['a' + at] = static_cast<unsigned char>(26 + at);
        }
        for (int at = 0; at < 10; ++at)
            value['0' + at] = static_cast<unsigned char>(52 + at);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
        value[static_cast<unsigned char>('=')] = 64;
    }
};
constexpr Base64Alphabet base64;

// Each byte's six bits already in their place in a group of three bytes, by its position
// in a group of four characters, the group's first byte lowest (as a little-endian store
// writes them); any byte outside the alphabet ('=' too) sets bit 24.
struct Base64Places
{
    quint32 value[4][256];
    constexpr Base64Places()
        : value()
    {
        for (int place = 0; place < 4; ++place) {
            for (int c = 0; c < 256; ++c) {
                const quint32 bits = quint32(base64.value[c]) << (18 - 6 * place);
                const quint32 firstLowest = (bits >> 16 & 0xFF) | (bits & 0xFF00) | (bits & 0xFF) << 16;
                value[place][c] = base64.value[c] < 64 ? firstLowest : quint32(1) << 24;
            }
        }
    }
};
constexpr Base64Places base64Places;

// text decoded into *decoded, in one pass; false when text is not padded base64, with
// '=' only as the last one or two characters.
bool decodeBase64(std::string_view text, QByteArray *decoded)
{
    if (text.size() % 4 != 0)
        return false;
    // Two bytes more than the result, for the eight that each pair of groups stores.
    decoded->resize(qsizetype(text.size() / 4 * 3 + 2));
    auto *out = reinterpret_cast<unsigned char *>(decoded->data());
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const size_t quads = text.size() / 4;
    size_t quad = 0;
    // Two groups at a time, their six bytes in one store, until a byte outside the alphabet.
    for (; quad + 2 <= quads; quad += 2, in += 8) {
        const quint32 first = base64Places.value[0][in[0]] | base64Places.value[1][in[1]]
                              | base64Places.value[2][in[2]] | base64Places.value[3][in[3]];
        const quint32 second = base64Places.value[0][in[4]] | base64Places.value[1][in[5]]
                               | base64Places.value[2][in[6]] | base64Places.value[3][in[7]];
        if ((first | second) >> 24)
            break;
        const quint64 bytes = qToLittleEndian<quint64>(quint64(second) << 24 | first);
        std::memcpy(out, &bytes, sizeof bytes);
        out += 6;
    }
    for (; quad < quads; ++quad, in += 4) {
        const quint32 group = base64Places.value[0][in[0]] | base64Places.value[1][in[1]]
                              | base64Places.value[2][in[2]] | base64Places.value[3][in[3]];
        if (group >> 24)
            break;
        out[0] = static_cast<unsigned char>(group);
        out[1] = static_cast<unsigned char>(group >> 8);
        out[2] = static_cast<unsigned char>(group >> 16);
        out += 3;
    }
    if (quad < quads) {
        // Padding: in the last group only, "xx==" or "xxx=".
        const unsigned a = base64.value[in[0]], b = base64.value[in[1]], c = base64.value[in[2]],
                       d = base64.value[in[3]];
        if (quad + 1 != quads || a >= 64 || b >= 64 || d != 64 || (c > 64))
            return false;
        *out++ = static_cast<unsigned char>(a << 2 | b >> 4);
        if (c < 64)
            *out++ = static_cast<unsigned char>(b << 4 | c >> 2);
    }
    decoded->resize(qsizetype(out - reinterpret_cast<unsigned char *>(decoded->data())));
    return true;
}

// Inlined at each use: most of the protocol's lines pass through four of these.
inline bool startsWith(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && std::memcmp(text.data(), start.data(), start.size()) == 0;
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
    QByteArray decoded;
    std::string_view step;
    const QByteArray signatureBytes = token + ' ';
    const std::string_view signature(signatureBytes.constData(), size_t(signatureBytes.size()));
    const std::string_view all(protocol.constData(), size_t(protocol.size()));
    const size_t readable = qMin<size_t>(all.size(), MaxProtocolBytes);
    const size_t longest = MaxLineBytes;
    for (size_t at = 0; at < readable;) {
        const size_t end = all.find('\n', at);
        // A result over the bound is the report's size, not a fault of the protocol's.
        const auto tooLong = [&] {
            return startsWith(all.substr(at), std::string(signature) + "result ")
                ? QStringLiteral("a report larger than %1 MB").arg(MaxReportBytes >> 20)
                : QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes);
        };
        if (end == std::string_view::npos || end >= readable) {
            fault = end == std::string_view::npos && readable - at > longest ? tooLong()
                                                                             : QStringLiteral("an unfinished line");
            break;
        }
        if (end - at > longest) {
            fault = tooLong();
            break;
        }
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        // A line that the child did not write: the plug-in does not know the token.
        if (token.isEmpty() || !startsWith(line, signature)) {
            fault = QStringLiteral("a line without the token");
            break;
        }
        const std::string_view body = line.substr(signature.size());
        // The child's last word, in whatever step, the unloading after the result too.
        if (body == "oom") {
            outOfMemory = true;
            break;
        }
        if (resultSeen) {
            fault = startsWith(body, "result ") ? QStringLiteral("a second result")
                                                : QStringLiteral("a line after the result");
            break;
        }
        if (startsWith(body, "step ") && isStepName(body.substr(5))) {
            step = body.substr(5);
        } else if (startsWith(body, "result ") && decodeBase64(body.substr(7), &decoded)) {
            resultSeen = true;
            // What the child does after its result is the work of unloading and exiting.
            step = "unload";
        } else {
            fault = QStringLiteral("a malformed line");
            break;
        }
    }
    outcome.step = QString::fromLatin1(step.data(), int(step.size()));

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
        outcome.result = decoded;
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
