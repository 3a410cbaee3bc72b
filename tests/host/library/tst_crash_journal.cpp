// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// CrashJournal: lumo-host taken down in process by a plug-in refuses it on its next start,
// naming the step, and runs it again once it is let or rebuilt; the journal itself read from
// damaged files, written by processes that end or still run, and failing to be written.

#include "program_run.h"

#include <LumoPluginHost/crash_journal.h>

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using LumoPluginHost::CrashJournal;
using LumoPluginHost::Reason;

namespace {

const char modulePath[] = PLUGIN_FILE;

struct Run
{
    bool finished = false;
    bool report = false; // a whole JSON report came out
    bool normalExit = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonArray plugins;
};

Run runHost(const QStringList &arguments, const QString &stateHome)
{
    const ProgramRun::Result ended
        = ProgramRun::host(QStringList{"--lang", "C", "--json", "--in-process"} + arguments)
              .set(QStringLiteral("XDG_STATE_HOME"), stateHome)
              .run();
    Run run;
    if (ended.cutShort)
        return run;
    run.finished = true;
    run.normalExit = ended.finished;
    run.exitCode = ended.exitCode;
    run.out = ended.out;
    run.err = ended.err;
    const QJsonDocument document = QJsonDocument::fromJson(run.out);
    run.report = document.isObject();
    run.plugins = document.object().value("plugins").toArray();
    return run;
}

// The journal lumo-host keeps under stateHome: the application's name is the program's.
QString hostJournal(const QString &stateHome)
{
    return stateHome + QLatin1Char('/') + QFileInfo(ProgramRun::hostProgram()).fileName()
        + QStringLiteral("/crash-journal");
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

QByteArray contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool writeFile(const QString &file, const QByteArray &content)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size();
}

// A process of its own marks plugin in journal, at step, and waits until the returned
// descriptor is closed (or, with waits false, ends at once): a host that ran the plug-in and
// never finished. Its pid in *pid.
int markInChild(const QString &journal, const QString &plugin, const char *step, pid_t *pid, bool waits)
{
    int gate[2];
    int ready[2];
    if (::pipe(gate) != 0 || ::pipe(ready) != 0)
        return -1;
    *pid = ::fork();
    if (*pid == 0) {
        ::close(gate[1]);
        ::close(ready[0]);
        CrashJournal marks(journal);
        const bool marked = marks.begin(plugin) && marks.step(step);
        const char answer = marked ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char ignored;
        if (waits)
            (void)!::read(gate[0], &ignored, 1);
        ::_exit(marked ? 0 : 1);
    }
    ::close(gate[0]);
    ::close(ready[1]);
    char answer = 'n';
    const bool told = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!told) {
        ::close(gate[1]);
        return -1;
    }
    return gate[1];
}

// The bytes of from in the new file named by the bytes to, which Qt's file functions cannot name.
bool copyToName(const QString &from, const QByteArray &to)
{
    const QByteArray bytes = contents(from);
    const int descriptor = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    const bool written
        = descriptor >= 0 && ::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return descriptor >= 0 && ::close(descriptor) == 0 && written && !bytes.isEmpty();
}

bool reap(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestCrashJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostTakenDown_data();
    void hostTakenDown();
    void hostStoppedBySignal_data();
    void hostStoppedBySignal();
    void hostTakenDownUnderAStandInName();
    void hostReportsAnUnwritableJournal();
    void hostReadsADamagedJournal();
    void damagedJournalReadSafely_data();
    void damagedJournalReadSafely();
    void failedWriteReported_data();
    void failedWriteReported();
    void failedStepReportedAtFinish();
    void markOfARunningHostIsNoCrash();
    void changedFileRunsAgain();
    void finishedLeavesNoMark();

private:
    QTemporaryDir m_scratch;
    QString m_plugin;         // a file that a journal marks
    QByteArray m_crashedFile; // a journal with one mark of m_plugin, at "CreateUI", by a process that ended
};

void TestCrashJournal::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_plugin = m_scratch.filePath("libmarked.so");
    QVERIFY(copyFile(QString::fromUtf8(modulePath), m_plugin));
    const QString journal = m_scratch.filePath("crashed-journal");
    pid_t pid = 0;
    const int gate = markInChild(journal, m_plugin, "CreateUI", &pid, false);
    QVERIFY(gate >= 0);
    ::close(gate);
    QVERIFY(reap(pid));
    m_crashedFile = contents(journal);
    QCOMPARE(m_crashedFile.count('\n'), 2);
}

void TestCrashJournal::hostTakenDown_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("step"); // the step the plug-in took the host down in

    QTest::newRow("abort in CreateUI") << "libabort_in_create_ui_plugin.so" << "CreateUI";
    QTest::newRow("crash in its constructor") << "libcrash_in_constructor_plugin.so" << "qt_plugin_instance";
    QTest::newRow("exit in GetTitle") << "libexit_in_title_plugin.so" << "GetTitle";
}

void TestCrashJournal::hostTakenDown()
{
    QFETCH(QString, fixture);
    QFETCH(QString, step);
    const QString state = m_scratch.filePath(QStringLiteral("state-") + QTest::currentDataTag());
    const QString file = m_scratch.filePath(QStringLiteral("plugin-") + QTest::currentDataTag() + ".so");
    QVERIFY(copyFile(QStringLiteral(FIXTURE_DIR "/") + fixture, file));
    const QString module = QString::fromUtf8(modulePath);
    // However the host went down (a sanitizer's report ends it with 1), it wrote no report.
    auto takenDown = [](const Run &run) { return run.finished && !run.report; };

    const Run first = runHost({file}, state);
    QVERIFY2(takenDown(first), first.err.constData());

    // The next start refuses it, naming the step and the journal, and runs the others.
    const Run refused = runHost({file, module}, state);
    QVERIFY2(refused.normalExit && refused.exitCode == 1, refused.err.constData());
    QCOMPARE(refused.plugins.size(), 2);
    const QJsonObject report = refused.plugins.at(0).toObject();
    QCOMPARE(report.value("reason").toString(), QStringLiteral("crashed-before"));
    const QString error = report.value("error").toString();
    QVERIFY2(error.contains(" in " + step + " ") && error.contains(hostJournal(state)), qPrintable(error));
    QVERIFY(refused.plugins.at(1).toObject().value("ok").toBool());
    QVERIFY2(refused.err.contains(file.toUtf8() + ": it took the host down in " + step.toUtf8()),
             refused.err.constData());

    // Let run again, it is loaded again, and takes the host down again.
    CrashJournal journal(hostJournal(state));
    QVERIFY(journal.load());
    QCOMPARE(journal.crashed().size(), 1);
    QCOMPARE(journal.crashed().first().step, step);
    QString problem;
    QVERIFY2(journal.forget(file, &problem), qPrintable(problem));
    QVERIFY(journal.refusal(file));
    QVERIFY(takenDown(runHost({file}, state)));
    QVERIFY(journal.load());
    QCOMPARE(journal.crashed().size(), 1);

    // Another build in its place runs: the journal refuses a build, not a path.
    QVERIFY(copyFile(module, file));
    const Run rebuilt = runHost({file}, state);
    QVERIFY2(rebuilt.normalExit && rebuilt.exitCode == 0, rebuilt.err.constData());
    QVERIFY(rebuilt.plugins.at(0).toObject().value("ok").toBool());
    QVERIFY(journal.load());
    QVERIFY(journal.crashed().isEmpty());
    QCOMPARE(contents(hostJournal(state)).count('\n'), 1);
}

void TestCrashJournal::hostStoppedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("crashed"); // whether the next start refuses the plug-in

    QTest::newRow("SIGHUP, a logout") << int(SIGHUP) << false;
    QTest::newRow("SIGINT, Ctrl-C") << int(SIGINT) << false;
    QTest::newRow("SIGTERM, a shutdown") << int(SIGTERM) << false;
    // Which no process sees: as if the plug-in had taken the host down.
    QTest::newRow("SIGKILL") << int(SIGKILL) << true;
}

void TestCrashJournal::hostStoppedBySignal()
{
    QFETCH(int, signal);
    QFETCH(bool, crashed);
    const QString state = m_scratch.filePath(QStringLiteral("state-signal-") + QString::number(signal));
    const QString plugin = QStringLiteral(FIXTURE_DIR "/libhang_in_get_widget_plugin.so");
    ProgramRun host = ProgramRun::host({"--lang", "C", "--json", "--in-process", plugin});
    host.set(QStringLiteral("XDG_STATE_HOME"), state);
    QVERIFY(host.start());
    // Signalled once the journal shows it in the plug-in, which never comes out of GetWidget.
    while (!contents(hostJournal(state)).contains("\tGetWidget\t")) {
        siginfo_t ended = {};
        QVERIFY2(::waitid(P_PID, id_t(host.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0,
                 "the host ended by itself");
        QTest::qWait(10);
    }
    QCOMPARE(::kill(host.pid(), signal), 0);
    const ProgramRun::Result ended = host.finish();
    QVERIFY(!ended.finished);
    QCOMPARE(ended.signal, signal);

    CrashJournal journal(hostJournal(state));
    QVERIFY(journal.load());
    QCOMPARE(journal.crashed().size(), crashed ? 1 : 0);
    QCOMPARE(journal.refusal(plugin).reason(), crashed ? Reason::CrashedBefore : Reason::None);

    // The next change of the journal leaves no trace of a host that was stopped.
    QVERIFY(journal.forget(m_plugin));
    QCOMPARE(contents(hostJournal(state)).count('\n'), crashed ? 2 : 1);
    QCOMPARE(QDir(QFileInfo(hostJournal(state)).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"crash-journal"});
}

void TestCrashJournal::hostTakenDownUnderAStandInName()
{
    // A name that is no UTF-8, which the host loads under a stand-in's name of its own, is
    // remembered by its own: the next start refuses it.
    const QString state = m_scratch.filePath("state-stand-in");
    const QString folder = m_scratch.filePath("not-utf-8");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = QFile::encodeName(folder) + "/lib\xff" "odd.so";
    QVERIFY(copyToName(QStringLiteral(FIXTURE_DIR "/libabort_in_create_ui_plugin.so"), name));
    const Run first = runHost({folder}, state);
    QVERIFY2(first.finished && !first.report, first.err.constData());
    QVERIFY2(contents(hostJournal(state)).contains("%2Flib%FFodd.so\n"), contents(hostJournal(state)).constData());

    const Run refused = runHost({folder}, state);
    QVERIFY2(refused.normalExit && refused.exitCode == 1, refused.err.constData());
    QCOMPARE(refused.plugins.size(), 1);
    QCOMPARE(refused.plugins.at(0).toObject().value("reason").toString(), QStringLiteral("crashed-before"));
    CrashJournal journal(hostJournal(state));
    QVERIFY(journal.load());
    QCOMPARE(journal.crashed().size(), 1);
    // Which QTemporaryDir could not remove.
    QCOMPARE(::unlink(name.constData()), 0);
}

void TestCrashJournal::hostReportsAnUnwritableJournal()
{
    // A state folder that is a file: the host inspects and says that it could not keep the
    // journal; the run's verdict is the plug-in's.
    const QString state = m_scratch.filePath("state-is-a-file");
    QVERIFY(writeFile(state, "not a folder\n"));
    const Run run = runHost({QString::fromUtf8(modulePath)}, state);
    QVERIFY2(run.normalExit && run.exitCode == 0, run.err.constData());
    QVERIFY(run.plugins.at(0).toObject().value("ok").toBool());
    QVERIFY2(run.err.contains("cannot write the crash journal " + hostJournal(state).toUtf8() + ": "),
             run.err.constData());
}

void TestCrashJournal::hostReadsADamagedJournal()
{
    // Another file where the journal should be (a wrong path): said, the run goes on, and
    // the file is left as it is.
    const QString state = m_scratch.filePath("state-damaged");
    QVERIFY(QDir().mkpath(QFileInfo(hostJournal(state)).absolutePath()));
    const QByteArray foreign = "\x7f" "ELF not a journal";
    QVERIFY(writeFile(hostJournal(state), foreign));
    const Run run = runHost({QString::fromUtf8(modulePath)}, state);
    QVERIFY2(run.normalExit && run.exitCode == 0, run.err.constData());
    QVERIFY(run.plugins.at(0).toObject().value("ok").toBool());
    const QByteArray host = QFileInfo(ProgramRun::hostProgram()).fileName().toUtf8();
    const QByteArray journal = hostJournal(state).toUtf8();
    QCOMPARE(run.err, host + ": the crash journal " + journal + ": not a crash journal, reading what it could\n" + host
                          + ": cannot write the crash journal " + journal + ": not a crash journal, left as it is\n");
    QCOMPARE(contents(hostJournal(state)), foreign);
}

void TestCrashJournal::damagedJournalReadSafely_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("intact");
    QTest::addColumn<int>("crashed");
    QTest::addColumn<bool>("ours"); // a journal (or nothing) to write anew; else left as it is

    const QByteArray header = m_crashedFile.left(m_crashedFile.indexOf('\n') + 1);
    const QByteArray mark = m_crashedFile.mid(header.size());
    QByteArray garbage;
    for (int index = 0; index < 4096; ++index)
        garbage += char(index * 31 + 7);
    QByteArray notNumbers = mark;
    notNumbers[0] = 'x';
    // Where /proc could not tell when the marking process started; it is gone.
    QList<QByteArray> fields = mark.split('\t');
    fields[1] = "-1";
    const QByteArray unknownStart = fields.join('\t');

    QTest::newRow("intact") << m_crashedFile << true << 1 << true;
    QTest::newRow("empty") << QByteArray() << false << 0 << true;
    QTest::newRow("garbage") << garbage << false << 0 << false;
    QTest::newRow("a torn line after a mark") << m_crashedFile + mark.left(mark.size() / 2) << false << 1 << true;
    QTest::newRow("a torn mark") << header + mark.left(mark.size() / 2) << false << 0 << true;
    QTest::newRow("another header") << QByteArray("lumo-crash-journal 2\n") + mark << false << 0 << false;
    QTest::newRow("fields missing") << header + "1\t2\t3\n" + mark << false << 1 << true;
    QTest::newRow("fields that are no numbers") << header + notNumbers << false << 0 << true;
    QTest::newRow("larger than a journal") << m_crashedFile + QByteArray(2 << 20, 'a') + '\n' << false << 0 << false;
    QTest::newRow("a start not known") << header + unknownStart << true << 1 << true;
}

void TestCrashJournal::damagedJournalReadSafely()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, intact);
    QFETCH(int, crashed);
    QFETCH(bool, ours);
    const QString file = m_scratch.filePath("damaged-journal");
    QVERIFY(writeFile(file, content));

    CrashJournal journal(file);
    QString problem;
    QCOMPARE(journal.load(&problem), intact);
    QCOMPARE(problem.isEmpty(), intact);
    QCOMPARE(journal.crashed().size(), crashed);
    QCOMPARE(journal.refusal(m_plugin).reason(), crashed > 0 ? Reason::CrashedBefore : Reason::None);

    // A change writes a journal anew: what could be read is kept, the rest is gone. What is
    // no journal of ours (another host's or the user's file) is not written over.
    problem.clear();
    QCOMPARE(journal.forget(m_scratch.filePath("another.so"), &problem), ours);
    if (!ours) {
        QVERIFY2(problem.endsWith(QStringLiteral(", left as it is")), qPrintable(problem));
        QVERIFY(!journal.begin(m_plugin, &problem));
        QCOMPARE(contents(file), content);
        return;
    }
    CrashJournal again(file);
    QVERIFY(again.load());
    QCOMPARE(again.crashed().size(), crashed);
}

void TestCrashJournal::failedWriteReported_data()
{
    QTest::addColumn<QString>("file");

    const QString plainFile = m_scratch.filePath("plain-file");
    QVERIFY(writeFile(plainFile, "x"));
    const QString folder = m_scratch.filePath("journal-folder");
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("its folder is a file") << plainFile + "/crash-journal";
    QTest::newRow("it is a folder") << folder;
}

void TestCrashJournal::failedWriteReported()
{
    QFETCH(QString, file);
    CrashJournal journal(file);
    QString error;
    QVERIFY(!journal.begin(m_plugin, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!journal.finish(&error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!journal.forget(m_plugin, &error));
    QVERIFY(!error.isEmpty());
}

void TestCrashJournal::failedStepReportedAtFinish()
{
    const QString file = m_scratch.filePath("step-journal");
    CrashJournal journal(file);
    QString error;
    QVERIFY2(journal.begin(m_plugin, &error), qPrintable(error));
    // A folder in the journal's place: the step cannot be written, the finish can again.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    QVERIFY(!journal.step("CreateUI", &error));
    QVERIFY(!error.isEmpty());
    journal.stepObserver()("GetUI");
    QVERIFY(QDir().rmdir(file));
    error.clear();
    QVERIFY(!journal.finish(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(contents(file).count('\n'), 1);
}

void TestCrashJournal::markOfARunningHostIsNoCrash()
{
    const QString file = m_scratch.filePath("shared-journal");
    pid_t pid = 0;
    const int gate = markInChild(file, m_plugin, "GetWidget", &pid, true);
    QVERIFY(gate >= 0);

    // Another host that still runs the plug-in: nothing to refuse, and its mark is kept.
    CrashJournal journal(file);
    QVERIFY(journal.load());
    QVERIFY(journal.crashed().isEmpty());
    QVERIFY(journal.refusal(m_plugin));
    const QString other = m_scratch.filePath("libother.so");
    QVERIFY(copyFile(QString::fromUtf8(modulePath), other));
    QVERIFY(journal.begin(other));
    QVERIFY(journal.finish());

    // Ended, and not yet reaped by its parent: a zombie runs no plug-in.
    ::close(gate);
    siginfo_t ended = {};
    QCOMPARE(::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT), 0);
    QVERIFY(journal.load());
    QCOMPARE(journal.crashed().size(), 1);
    QVERIFY(reap(pid));
    QVERIFY(journal.load());
    const QVector<CrashJournal::Mark> crashed = journal.crashed();
    QCOMPARE(crashed.size(), 1);
    QCOMPARE(crashed.first().step, QStringLiteral("GetWidget"));
    QCOMPARE(crashed.first().pid, qint64(pid));
    QCOMPARE(crashed.first().file, QFileInfo(m_plugin).canonicalFilePath());
    const LumoPluginHost::Result refused = journal.refusal(m_plugin);
    QCOMPARE(refused.reason(), Reason::CrashedBefore);
    QVERIFY2(refused.message().contains(QStringLiteral(" in GetWidget ")), qPrintable(refused.message()));
    // Through a link, the same file.
    const QString link = m_scratch.filePath("liblink.so");
    QVERIFY(QFile::link(m_plugin, link));
    QCOMPARE(journal.refusal(link).reason(), Reason::CrashedBefore);
}

void TestCrashJournal::changedFileRunsAgain()
{
    const QString file = m_scratch.filePath("changed-journal");
    const QString plugin = m_scratch.filePath("libchanged.so");
    QVERIFY(copyFile(QString::fromUtf8(modulePath), plugin));
    pid_t pid = 0;
    const int gate = markInChild(file, plugin, "CreateUI", &pid, false);
    QVERIFY(gate >= 0);
    ::close(gate);
    QVERIFY(reap(pid));
    CrashJournal journal(file);
    QVERIFY(journal.load());
    QCOMPARE(journal.refusal(plugin).reason(), Reason::CrashedBefore);

    // Touched: another modification time is another build.
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimes(QFile::encodeName(plugin).constData(), times), 0);
    QVERIFY(journal.refusal(plugin));
    QVERIFY(journal.crashed().isEmpty());
}

void TestCrashJournal::finishedLeavesNoMark()
{
    const QString file = m_scratch.filePath("finished-journal");
    CrashJournal journal(file);
    QString error;
    QVERIFY2(journal.begin(m_plugin, &error), qPrintable(error));
    const LumoPluginHost::StepObserver observer = journal.stepObserver();
    observer("load");
    observer("CreateUI");
    QVERIFY(contents(file).contains("\tCreateUI\t"));
    QVERIFY2(journal.finish(&error), qPrintable(error));
    QCOMPARE(contents(file), QByteArray("lumo-crash-journal 1\n"));
    CrashJournal next(file);
    QVERIFY(next.load());
    QVERIFY(next.crashed().isEmpty());
    QVERIFY(next.refusal(m_plugin));
}

QTEST_GUILESS_MAIN(TestCrashJournal)
#include "tst_crash_journal.moc"
