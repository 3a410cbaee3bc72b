// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "scan_outcome_p.h"

#include <QDataStream>
#include <QIODevice>

namespace LumoPluginHost {

namespace {

// Turns the way an inspecting child process ended into a verdict, and carries a result with its
// report between a worker and its parent as bytes. verdict() maps each kind of outcome to an
// ending and, unless the child finished, to a failure whose message names the step it was in.
// payload() and readPayload() are the two ends of one format: version, reason key, message,
// report, in that order.
QString inStep(const QString &step)
{
    return step.isEmpty() ? QStringLiteral("before its first step") : QStringLiteral("in %1").arg(step);
}

constexpr quint8 payloadVersion = 1;

} // namespace

// Step, errors and problem are copied whatever the kind; the switch adds the ending and what
// belongs to it. timeoutMs serves only the message of a timeout.
ScanVerdict ScanOutcome::verdict(const QString &file, const ChildRunner::Outcome &outcome, int timeoutMs)
{
    ScanVerdict verdict;
    verdict.file = file;
    verdict.step = outcome.step;
    verdict.errors = outcome.errors;
    verdict.problem = outcome.problem;
    using Kind = ChildRunner::Kind;
    using Ending = ScanVerdict::Ending;
    switch (outcome.kind) {
    case Kind::NotStarted:
        verdict.ending = Ending::NotStarted;
        verdict.result = Result::failure(Reason::CannotLoad,
                                         QStringLiteral("cannot start the inspecting process: %1").arg(outcome.problem));
        break;
    case Kind::TimedOut:
        verdict.ending = Ending::TimedOut;
        // Divided as a floating-point number to keep fractions: 2500 ms reads "timed out after 2.5
        // s".
        verdict.result = Result::failure(
            Reason::TimedOut, QStringLiteral("timed out after %1 s %2").arg(timeoutMs / 1000.0).arg(inStep(outcome.step)));
        break;
    case Kind::Crashed:
        verdict.ending = Ending::Crashed;
        verdict.signal = outcome.signal;
        verdict.signalName = outcome.signalName;
        // Both texts go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the first text is not taken for a place.
        verdict.result = Result::failure(Reason::Crashed,
                                         QStringLiteral("crashed with %1 %2").arg(outcome.signalName, inStep(outcome.step)));
        break;
    case Kind::Exited:
        verdict.ending = Ending::Exited;
        verdict.exitCode = outcome.exitCode;
        verdict.result = Result::failure(Reason::Exited, QStringLiteral("the plug-in ended the process with exit code %1 %2")
                                                             .arg(outcome.exitCode)
                                                             .arg(inStep(outcome.step)));
        break;
    case Kind::OutOfMemory:
        verdict.ending = Ending::OutOfMemory;
        verdict.result = Result::failure(Reason::OutOfMemory, QStringLiteral("ran out of memory %1").arg(inStep(outcome.step)));
        break;
    case Kind::BadOutput:
        verdict.ending = Ending::BadReport;
        verdict.result = Result::failure(Reason::BadReport, QStringLiteral("the inspecting process gave no readable report (%1) %2")
                                                                .arg(outcome.problem, inStep(outcome.step)));
        break;
    // The result keeps its default, and the child's bytes become the report undecoded; bytes made
    // by payload() still have to go through readPayload().
    case Kind::Finished:
        verdict.ending = Ending::Reported;
        verdict.report = outcome.result;
        break;
    }
    return verdict;
}

QByteArray ScanOutcome::payload(const Result &result, const QByteArray &report)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << payloadVersion << result.reasonKey() << result.message() << report;
    return bytes;
}

// *result is set only on success, but the stream reads straight into *report, so that may be
// overwritten even when this returns false.
bool ScanOutcome::readPayload(const QByteArray &payload, Result *result, QByteArray *report)
{
    QDataStream in(payload);
    quint8 version = 0;
    QString key;
    QString message;
    in >> version >> key >> message >> *report;
    // Bytes after the report make it no payload, just as missing ones do.
    if (in.status() != QDataStream::Ok || !in.atEnd() || version != payloadVersion)
        return false;
    const Reason reason = reasonFromKey(key);
    // An empty key stands for no failure; a key that no reason has is refused rather than read as
    // success.
    if (reason == Reason::None && !key.isEmpty())
        return false;
    *result = reason == Reason::None ? Result() : Result::failure(reason, message);
    return true;
}

} // namespace LumoPluginHost
