// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The child protocol where the parent decides it: what a child wrote on its descriptor and
// how its process ended, against the verdict. No plug-in, no process.

#include <plugin_host/child_protocol_p.h>
#include <plugin_host/sandbox_p.h>
#include <plugin_host/scan_outcome_p.h>

#include <QtTest>

#include <csignal>

using LumoPluginHost::ChildProtocol;
using LumoPluginHost::Reason;
using LumoPluginHost::Sandbox;
using LumoPluginHost::ScanOutcome;
using Termination = ChildProtocol::Termination;
using How = ChildProtocol::Termination::How;
using Kind = ChildProtocol::Kind;

// Registering the two enums lets QTest keep them in a QVariant, which addColumn and QFETCH need
// for a type of their own. The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(How)
Q_DECLARE_METATYPE(Kind)

namespace {

// One token serves every row of the table. It is made before main, and t below is built from it,
// so the two must keep this order.
const QByteArray token = ChildProtocol::newToken();
// What the child's channel puts before each line.
const QByteArray t = token + ' ';

// A whole line as the child's channel would write it: step("load") is the token, a space, "step
// load" and a newline.
QByteArray step(const char *name)
{
    return t + "step " + name + '\n';
}

// Base64 keeps a newline or any other byte of the payload from breaking the line: result("{}")
// ends in "result e30=".
QByteArray result(const QByteArray &payload)
{
    return t + "result " + payload.toBase64() + '\n';
}

// Names a verdict for the failure message of decide(), as the enum would not print by itself. A
// kind not listed here still compiles and reads "another kind", so a new one is best added.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Finished:
        return "Finished";
    case Kind::TimedOut:
        return "TimedOut";
    case Kind::Crashed:
        return "Crashed";
    case Kind::Exited:
        return "Exited";
    case Kind::BadOutput:
        return "BadOutput";
    case Kind::NotStarted:
        return "NotStarted";
    case Kind::OutOfMemory:
        return "OutOfMemory";
    case Kind::NotConfined:
        return "NotConfined";
    default:
        return "another kind";
    }
}

} // namespace

// QTest pairs each slot with the one of the same name ending in _data: that fills the table once,
// then the test slot runs for each row, so a failing row does not keep the later ones from
// running.
class TestChildProtocol : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void tokens();
    void wording_data();
    void wording();
};

// Each row gives what the child wrote and how it ended, then the verdict expected. The values are
// streamed in the order of the columns and must have exactly their types, hence the explicit
// QByteArray() for an absent payload.
void TestChildProtocol::decide_data()
{
    QTest::addColumn<QByteArray>("protocol");
    QTest::addColumn<How>("how");
    // An exit code with How::Exit, a signal number with How::Signal, 0 with How::Timeout.
    QTest::addColumn<int>("code");
    QTest::addColumn<Kind>("kind");
    // The last step believed before the verdict. Once a result has been accepted it is "unload",
    // although no row writes such a step.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("payload"); // Finished: the result
    QTest::addColumn<QString>("problem"); // BadOutput: the start of what was wrong

    const QByteArray run = step("load") + step("GetTitle") + result("{\"ok\":true}");
    // The base64 is whole here, so the missing newline is the only fault.
    const QByteArray unfinished = step("load") + t + "result " + QByteArray("{}").toBase64();
    // The 11 bytes of the JSON encode to 16 characters; without the last two, 14 remain, which is
    // no whole number of groups of four. The newline is there, so only the encoding is at fault.
    const QByteArray cutBase64
        = step("load") + t + "result " + QByteArray("{\"ok\":true}").toBase64().chopped(2) + '\n';
    // The name alone fills the bound, so the token and the verb take the line past it, whatever
    // the token's length.
    const QByteArray longLine = t + "step " + QByteArray(ChildProtocol::MaxLineBytes, 'x') + '\n';
    const QByteArray longUnfinished = t + "step " + QByteArray(ChildProtocol::MaxLineBytes, 'x');
    // Well formed throughout, and one byte over the bound, as the runner keeps it.
    QByteArray flood;
    // The loop must go past the bound, since truncate() below can only shorten: it stops at
    // MaxProtocolBytes + 1 or more.
    while (flood.size() <= ChildProtocol::MaxProtocolBytes)
        flood += step("GetTitle");
    flood.truncate(ChildProtocol::MaxProtocolBytes + 1);
    // A token of the right form that belongs to another run, so that a check of its shape alone
    // would not pass.
    const QByteArray otherToken = ChildProtocol::newToken() + ' ';
    // A report of the largest size promised, behind many steps.
    const QByteArray largestReport(ChildProtocol::MaxReportBytes, 'r');
    // The steps and the encoded report, a third larger than its bytes, must fit together within
    // MaxProtocolBytes; lowering that bound or raising MaxReportBytes can break the row that uses
    // them.
    QByteArray manySteps;
    for (int index = 0; index < 10000; ++index)
        manySteps += step("GetTitle");

    QTest::newRow("a well-formed run") << run << How::Exit << 0 << Kind::Finished << "unload"
                                       << QByteArray("{\"ok\":true}") << "";
    QTest::newRow("the largest report, after many steps")
        << manySteps + result(largestReport) << How::Exit << 0 << Kind::Finished << "unload" << largestReport << "";
    // 256 << 10 is 262144 bytes, or 256 KB, over the bound. The step stays "load", as a refused
    // report does not count as a result.
    QTest::newRow("a report over the bound")
        << step("load") + result(QByteArray(ChildProtocol::MaxReportBytes + (256 << 10), 'r')) << How::Exit << 0
        << Kind::BadOutput << "load" << QByteArray() << "a report larger than 4 MB";
    // A result may be empty, unlike a step's name: the verb and its space are enough to make the
    // run Finished.
    QTest::newRow("an empty result") << t + "result \n"
                                     << How::Exit << 0 << Kind::Finished << "unload" << QByteArray() << "";
    QTest::newRow("a line without the token")
        << step("load") + "step GetTitle\n" + result("{}") << How::Exit << 0 << Kind::BadOutput << "load"
        << QByteArray() << "a line without the token";
    // The line is well formed and e30= decodes to "{}", so nothing but the token can refuse it.
    QTest::newRow("a line with another token")
        << step("load") + otherToken + "result e30=\n"
        << How::Exit << 0 << Kind::BadOutput << "load" << QByteArray() << "a line without the token";
    QTest::newRow("the token run into its verb")
        << token + "step load\n"
        << How::Exit << 0 << Kind::BadOutput << "" << QByteArray() << "a line without the token";
    QTest::newRow("cut short: no newline at the end")
        << unfinished << How::Exit << 0 << Kind::BadOutput << "load" << QByteArray() << "an unfinished line";
    QTest::newRow("cut short: base64 cut")
        << cutBase64 << How::Exit << 0 << Kind::BadOutput << "load" << QByteArray() << "a malformed line";
    // Every byte value, and each of the three lengths of the last group of base64.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += char(value);
    // 256 bytes and 1 byte leave one byte in the last group and end in "==", 2 bytes end in "=",
    // and 3 bytes need no padding.
    for (const QByteArray &payload : {everyByte, everyByte.left(1), everyByte.left(2), everyByte.left(3)})
        QTest::newRow(qPrintable(QStringLiteral("a result of %1 bytes").arg(payload.size())))
            << result(payload) << How::Exit << 0 << Kind::Finished << "unload" << payload << "";
    // Groups are decoded two at a time: an odd and an even count of them, the padding in
    // either of a pair, and a character outside the alphabet at each place of four groups.
    for (int size = 4; size <= 12; ++size)
        QTest::newRow(qPrintable(QStringLiteral("a result of %1 bytes").arg(size)))
            << result(everyByte.mid(100, size)) << How::Exit << 0 << Kind::Finished << "unload"
            << everyByte.mid(100, size) << "";
    // 12 bytes encode to 16 characters without padding, so the loop reaches each character of the
    // four groups.
    for (int at = 0; at < 16; ++at) {
        QByteArray encoded = everyByte.mid(100, 12).toBase64();
        encoded[at] = '-';
        QTest::newRow(qPrintable(QStringLiteral("a result that is no base64: a wrong character at %1").arg(at)))
            << step("load") + t + "result " + encoded + '\n' << How::Exit << 0 << Kind::BadOutput << "load"
            << QByteArray() << "a malformed line";
    }
    // Each text has a length that is a multiple of four, so a check of the length would not refuse
    // it. The literal with \x80 is split because the d after it would be read as another
    // hexadecimal digit.
    const QVector<QPair<const char *, QByteArray>> noBase64{{"padding before the end", "ab==cdef"},
                                                            {"three padding characters", "a==="},
                                                            {"a character after the padding", "ab=c"},
                                                            {"a byte outside the alphabet", "ab\x80" "d"},
                                                            {"a character of another alphabet", "ab-d"}};
    for (const auto &row : noBase64)
        QTest::newRow(qPrintable(QStringLiteral("a result that is no base64: %1").arg(QLatin1String(row.first))))
            << step("load") + t + "result " + row.second + '\n' << How::Exit << 0 << Kind::BadOutput << "load"
            << QByteArray() << "a malformed line";
    QTest::newRow("a line too long") << step("load") + longLine << How::Exit << 0 << Kind::BadOutput << "load"
                                     << QByteArray() << "a line longer than";
    // A step line of exactly the bound, its newline aside, and one of a byte more.
    auto lineOf = [](qsizetype size) { return t + "step " + QByteArray(size - t.size() - 5, 'x') + '\n'; };
    // lineOf takes off t, which includes the space, and the five characters of "step ", so size
    // counts the whole line but its newline.
    QTest::newRow("a line at the bound") << step("load") + lineOf(ChildProtocol::MaxLineBytes) + result("{}")
                                         << How::Exit << 0 << Kind::Finished << "unload" << QByteArray("{}") << "";
    QTest::newRow("a line one byte over the bound")
        << step("load") + lineOf(ChildProtocol::MaxLineBytes + 1) + result("{}") << How::Exit << 0 << Kind::BadOutput
        << "load" << QByteArray() << "a line longer than";
    // The length is judged before the missing newline: the problem is the long line, not an
    // unfinished one.
    QTest::newRow("a line too long, unfinished") << step("load") + longUnfinished << How::Exit << 0 << Kind::BadOutput
                                                 << "load" << QByteArray() << "a line longer than";
    QTest::newRow("a protocol too long") << flood << How::Exit << 0 << Kind::BadOutput << "GetTitle" << QByteArray()
                                         << "more than";
    // The excess outranks the signal here, whereas a malformed line before a signal, further down,
    // gives Crashed. A change to the order of the checks in ChildProtocol::decide() has to keep
    // both.
    QTest::newRow("a protocol too long, then a signal")
        << flood << How::Signal << SIGKILL << Kind::BadOutput << "GetTitle" << QByteArray() << "more than";
    // The first result was complete, yet no payload is expected: a bad protocol hands out none of
    // it.
    QTest::newRow("a second result") << run + result("{}") << How::Exit << 0 << Kind::BadOutput << "unload"
                                     << QByteArray() << "a second result";
    QTest::newRow("a step after the result") << run + step("Release") << How::Exit << 0 << Kind::BadOutput << "unload"
                                             << QByteArray() << "a line after the result";
    QTest::newRow("an empty line") << step("load") + "\n" + result("{}") << How::Exit << 0 << Kind::BadOutput << "load"
                                   << QByteArray() << "a line without the token";
    // The token and its space are right, so the line passes that check and fails for want of a
    // verb.
    QTest::newRow("the token alone") << step("load") + t + "\n"
                                     << How::Exit << 0 << Kind::BadOutput << "load" << QByteArray()
                                     << "a malformed line";
    QTest::newRow("an unknown verb") << step("load") + t + "hello world\n"
                                     << How::Exit << 0 << Kind::BadOutput << "load" << QByteArray()
                                     << "a malformed line";
    QTest::newRow("a step without a name")
        << t + "step \n"
        << How::Exit << 0 << Kind::BadOutput << "" << QByteArray() << "a malformed line";
    QTest::newRow("a step name with a space")
        << t + "step Get Title\n"
        << How::Exit << 0 << Kind::BadOutput << "" << QByteArray() << "a malformed line";
    // The carriage return is not stripped as part of the line's end; it stays in the name and
    // spoils it.
    QTest::newRow("a line ended by CR LF")
        << t + "step load\r\n"
        << How::Exit << 0 << Kind::BadOutput << "" << QByteArray() << "a malformed line";
    // An exit code of 0 is no success by itself: without a result the verdict is Exited.
    QTest::newRow("nothing, exit code 0") << QByteArray() << How::Exit << 0 << Kind::Exited << "" << QByteArray() << "";
    QTest::newRow("exit code 0 without a result")
        << step("load") + step("GetTitle") << How::Exit << 0 << Kind::Exited << "GetTitle" << QByteArray() << "";
    QTest::newRow("exit code 3 without a result")
        << step("GetTitle") << How::Exit << 3 << Kind::Exited << "GetTitle" << QByteArray() << "";
    // The result was read, as the step "unload" shows, but the exit code withdraws it and the
    // payload is empty.
    QTest::newRow("non-zero exit after a complete result")
        << run << How::Exit << 1 << Kind::Exited << "unload" << QByteArray() << "";
    QTest::newRow("a signal") << step("load") + step("CreateUI") << How::Signal << SIGABRT << Kind::Crashed
                              << "CreateUI" << QByteArray() << "";
    QTest::newRow("a signal after the result")
        << run << How::Signal << SIGSEGV << Kind::Crashed << "unload" << QByteArray() << "";
    // The ending comes before the protocol's faults: what killed it is the news.
    QTest::newRow("a signal after a malformed line")
        << step("GetWidget") + "garbage\n"
        << How::Signal << SIGSEGV << Kind::Crashed << "GetWidget" << QByteArray() << "";
    // The child's word that an allocation failed goes before the ending it then had.
    QTest::newRow("out of memory") << step("CreateUI") + t + "oom\n"
                                   << How::Exit << ChildProtocol::OutOfMemoryExitCode << Kind::OutOfMemory << "CreateUI"
                                   << QByteArray() << "";
    QTest::newRow("out of memory, then a signal")
        << step("CreateUI") + t + "oom\n"
        << How::Signal << SIGABRT << Kind::OutOfMemory << "CreateUI" << QByteArray() << "";
    // A step after the result is a fault, but the child may still report a failed allocation
    // there.
    QTest::newRow("out of memory after the result")
        << run + t + "oom\n"
        << How::Exit << ChildProtocol::OutOfMemoryExitCode << Kind::OutOfMemory << "unload" << QByteArray() << "";
    // The exit code matches, but it does not stand in for the line: without the token the report
    // is not believed.
    QTest::newRow("an unsigned oom") << step("CreateUI") + "oom\n"
                                     << How::Exit << ChildProtocol::OutOfMemoryExitCode << Kind::BadOutput << "CreateUI"
                                     << QByteArray() << "a line without the token";
    QTest::newRow("a timeout") << step("load") + step("GetWidget") << How::Timeout << 0 << Kind::TimedOut << "GetWidget"
                               << QByteArray() << "";
    QTest::newRow("a timeout before any step")
        << QByteArray() << How::Timeout << 0 << Kind::TimedOut << "" << QByteArray() << "";
    // The sandbox's exit code counts only before any line: after a step it is the plug-in's.
    QTest::newRow("not confined") << QByteArray() << How::Exit << int(Sandbox::ConfinementFailedExitCode)
                                  << Kind::NotConfined << "" << QByteArray() << "";
    QTest::newRow("the sandbox's code after a step")
        << step("CreateUI") << How::Exit << int(Sandbox::ConfinementFailedExitCode) << Kind::Exited << "CreateUI"
        << QByteArray() << "";
}

void TestChildProtocol::decide()
{
    QFETCH(QByteArray, protocol);
    QFETCH(How, how);
    QFETCH(int, code);
    QFETCH(Kind, kind);
    QFETCH(QString, step);
    QFETCH(QByteArray, payload);
    QFETCH(QString, problem);

    Termination termination;
    termination.how = how;
    termination.code = code;
    const ChildProtocol::Outcome outcome = ChildProtocol::decide(token, protocol, termination);
    QVERIFY2(outcome.kind == kind, kindName(outcome.kind));
    QCOMPARE(outcome.step, step);
    QCOMPARE(outcome.result, payload);
    // An expected problem that is empty is compared apart, because startsWith() with an empty
    // string holds for any text and would let an unexpected problem pass.
    QVERIFY2(problem.isEmpty() ? outcome.problem.isEmpty() : outcome.problem.startsWith(problem),
             qPrintable(outcome.problem));
    // The code shows up only in the field of its own verdict: exit code 3 without a result gives
    // exitCode 3 and signal 0, while SIGABRT after an oom line leaves both at 0.
    QCOMPARE(outcome.exitCode, kind == Kind::Exited ? code : 0);
    QCOMPARE(outcome.signal, kind == Kind::Crashed ? code : 0);
    // The Crashed rows use SIGABRT and SIGSEGV alone; a row with another signal needs its name
    // added here.
    if (kind == Kind::Crashed)
        QVERIFY2(outcome.signalName.startsWith(code == SIGABRT ? "SIGABRT (" : "SIGSEGV ("),
                 qPrintable(outcome.signalName));
    else
        QVERIFY(outcome.signalName.isEmpty());
}

void TestChildProtocol::tokens()
{
    // A run without a token, as a child started by someone else has, believes no line.
    Termination termination;
    // Both lines begin with the space that would follow an empty token, so comparing prefixes
    // alone would accept them and their result, "{}".
    QCOMPARE(ChildProtocol::decide(QByteArray(), " step load\n result e30=\n", termination).kind, Kind::BadOutput);
    // Each run's token is fresh, and long enough not to be guessed.
    const QByteArray one = ChildProtocol::newToken();
    QVERIFY(one.size() >= 32);
    QVERIFY(one != ChildProtocol::newToken());
}

void TestChildProtocol::wording_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("step");
    // 0 stands for no limit, and the message then leaves the limit out.
    QTest::addColumn<int>("memoryLimitMb");
    QTest::addColumn<QString>("process");
    // Held as int, so that Reason needs no metatype and a mismatch prints both numbers.
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("message");

    const int timedOut = int(Reason::TimedOut);
    // The 2.5 s comes from the 2500 ms that wording() passes for every row.
    QTest::newRow("timed out") << Kind::TimedOut << "GetWidget" << 0 << "inspecting" << timedOut
                               << "timed out after 2.5 s in GetWidget";
    QTest::newRow("timed out, a check before its first step")
        << Kind::TimedOut << "" << 0 << "checking" << timedOut << "timed out after 2.5 s before its first step";
    QTest::newRow("out of memory under a limit") << Kind::OutOfMemory << "CreateUI" << 256 << "inspecting"
                                                 << int(Reason::OutOfMemory) << "ran out of memory (limit 256 MB) in CreateUI";
    QTest::newRow("out of memory without one") << Kind::OutOfMemory << "CreateUI" << 0 << "checking"
                                               << int(Reason::OutOfMemory) << "ran out of memory in CreateUI";
    QTest::newRow("a bad report, a check's") << Kind::BadOutput << "load" << 0 << "checking" << int(Reason::BadReport)
                                             << "the checking process gave no readable report (a malformed line) in load";
    QTest::newRow("not started") << Kind::NotStarted << "" << 0 << "inspecting" << int(Reason::CannotLoad)
                                 << "cannot start the inspecting process: a malformed line";
    QTest::newRow("not confined") << Kind::NotConfined << "" << 0 << "checking" << int(Reason::CannotLoad)
                                  << "the checking process could not be confined: none of the plug-in's code ran";
    QTest::newRow("exited") << Kind::Exited << "GetTitle" << 0 << "inspecting" << int(Reason::Exited)
                            << "the plug-in ended the process with exit code 3 in GetTitle";
}

void TestChildProtocol::wording()
{
    QFETCH(Kind, kind);
    QFETCH(QString, step);
    QFETCH(int, memoryLimitMb);
    QFETCH(QString, process);
    QFETCH(int, reason);
    QFETCH(QString, message);
    ChildProtocol::Outcome outcome;
    outcome.kind = kind;
    outcome.step = step;
    // The exit code and the problem are set for every row, so a message that wrongly included
    // either would fail its comparison.
    outcome.exitCode = 3;
    outcome.problem = QStringLiteral("a malformed line");
    const LumoPluginHost::Result failure = ScanOutcome::failure(outcome, 2500, memoryLimitMb, process);
    QCOMPARE(int(failure.reason()), reason);
    QCOMPARE(failure.message(), message);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// moc's output, which a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestChildProtocol)
#include "tst_child_protocol.moc"
