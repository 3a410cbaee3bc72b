// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "scan_outcome_p.h"

#include <QDataStream>
#include <QIODevice>

namespace LumoPluginHost {

namespace {

// Turns the way a child process ended into a one-line failure or a full verdict, and packs a
// result and its report into bytes that can pass between processes. failure() maps each kind of
// ending to a reason and a message; verdict() reuses that wording, then adds the matching ending
// and the details that belong to it. encodeResult() and decodeResult() are two halves of one
// format, so a change to one needs the same change in the other. Nothing is kept between calls.
QString inStep(const QString &step)
{
    return step.isEmpty() ? QStringLiteral("before its first step") : QStringLiteral("in %1").arg(step);
}

// Leads the encoded bytes. Raise it whenever the fields or their order change, so that
// decodeResult() turns down bytes of another layout.
constexpr quint8 resultVersion = 1;

} // namespace

Result ScanOutcome::failure(const ChildProtocol::Outcome &outcome, int timeoutMs, int memoryLimitMb,
                           const QString &process)
{
    using Kind = ChildProtocol::Kind;
    const QString step = inStep(outcome.step);
    switch (outcome.kind) {
    case Kind::Finished:
        return Result();
    case Kind::NotStarted:
        return Result::failure(Reason::CannotLoad,
                               QStringLiteral("cannot start the %1 process: %2").arg(process, outcome.problem));
    case Kind::NotConfined:
        return Result::failure(Reason::CannotLoad,
                               QStringLiteral("the %1 process could not be confined: none of the plug-in's code ran")
                                   .arg(process));
    case Kind::TimedOut:
        // Dividing by 1000.0 keeps fractions: 1500 ms in step CreateUI gives "timed out after 1.5
        // s in CreateUI". The number goes in first, as it can hold no place marker that the step
        // would then fill.
        return Result::failure(Reason::TimedOut, QStringLiteral("timed out after %1 s %2").arg(timeoutMs / 1000.0).arg(step));
    case Kind::Crashed:
        return Result::failure(Reason::Crashed, QStringLiteral("crashed with %1 %2").arg(outcome.signalName, step));
    case Kind::Exited:
        return Result::failure(Reason::Exited,
                               QStringLiteral("the plug-in ended the process with exit code %1 %2").arg(outcome.exitCode).arg(step));
    case Kind::OutOfMemory:
        return Result::failure(Reason::OutOfMemory,
                               memoryLimitMb > 0
                                   ? QStringLiteral("ran out of memory (limit %1 MB) %2").arg(memoryLimitMb).arg(step)
                                   : QStringLiteral("ran out of memory %1").arg(step));
    case Kind::BadOutput:
        // One arg() call with all three strings fills the markers in a single pass, so a "%1"
        // inside the problem text stays as it is.
        return Result::failure(Reason::BadReport, QStringLiteral("the %1 process gave no readable report (%2) %3")
                                                      .arg(process, outcome.problem, step));
    }
    return Result();
}

ScanVerdict ScanOutcome::verdict(const QString &file, const ChildProtocol::Outcome &outcome, int timeoutMs,
                                 int memoryLimitMb)
{
    ScanVerdict verdict;
    verdict.file = file;
    verdict.step = outcome.step;
    verdict.errors = outcome.errors;
    verdict.problem = outcome.problem;
    // No process name is passed, so the messages speak of the "inspecting" process.
    verdict.result = failure(outcome, timeoutMs, memoryLimitMb);
    using Kind = ChildProtocol::Kind;
    using Ending = ScanVerdict::Ending;
    switch (outcome.kind) {
    case Kind::NotStarted:
        verdict.ending = Ending::NotStarted;
        break;
    case Kind::NotConfined:
        verdict.ending = Ending::NotConfined;
        break;
    case Kind::TimedOut:
        verdict.ending = Ending::TimedOut;
        break;
    case Kind::Crashed:
        verdict.ending = Ending::Crashed;
        // Set for a crash alone; after any other ending the signal fields keep the defaults of
        // ScanVerdict.
        verdict.signal = outcome.signal;
        verdict.signalName = outcome.signalName;
        break;
    case Kind::Exited:
        verdict.ending = Ending::Exited;
        verdict.exitCode = outcome.exitCode;
        break;
    case Kind::OutOfMemory:
        verdict.ending = Ending::OutOfMemory;
        break;
    case Kind::BadOutput:
        verdict.ending = Ending::BadReport;
        break;
    case Kind::Finished:
        verdict.ending = Ending::Reported;
        verdict.report = outcome.result;
        break;
    }
    return verdict;
}

QByteArray ScanOutcome::encodeResult(const Result &result, const QByteArray &report)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The reason travels as its key, not as an enum number.
    out << resultVersion << result.reasonKey() << result.message() << report;
    return bytes;
}

bool ScanOutcome::decodeResult(const QByteArray &bytes, Result *result, QByteArray *report)
{
    QDataStream in(bytes);
    quint8 version = 0;
    QString key;
    QString message;
    in >> version >> key >> message >> *report;
    // Short input fails the status check and surplus bytes fail atEnd(). By now *report may
    // already be overwritten, while *result is still untouched.
    if (in.status() != QDataStream::Ok || !in.atEnd() || version != resultVersion)
        return false;
    const Reason reason = reasonFromKey(key);
    // Only an empty key means success; a key that maps to no reason is rejected rather than read
    // as success.
    if (reason == Reason::None && !key.isEmpty())
        return false;
    *result = reason == Reason::None ? Result() : Result::failure(reason, message);
    return true;
}

} // namespace LumoPluginHost
