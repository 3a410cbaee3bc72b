// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's children at any --jobs: the reports at --jobs N equal those at --jobs 1, a
// failure is blamed on the file that fails alone, an earlier plug-in changes no later
// verdict, the validator's checks in parallel and a hang among them, and files that are no
// ELF file, refused without a child.

#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

namespace {

const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;

using Run = ProgramRun::Result;
using HostReport::plugins;
using HostReport::processesStarted;

QString fixture(const QString &name)
{
    return QStringLiteral("%1/lib%2_plugin.so").arg(QString::fromUtf8(fixtureDir), name);
}

} // namespace

class TestLumoHostPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameReportsAsOneJob();
    void failureBlamedOnItsFile_data();
    void failureBlamedOnItsFile();
    void earlierPluginChangesNoVerdict();
    void failureKeepsTheMetaData_data();
    void failureKeepsTheMetaData();
    void validatorInParallel();
    void hangInLoadCostsOneCheck_data();
    void hangInLoadCostsOneCheck();
    void slowFilesEachInTheirLimit();
    void usageErrors_data();
    void usageErrors();
    void noElfFileStartsNoChild_data();
    void noElfFileStartsNoChild();

private:
    // A copy of the module, as a file of its own.
    QString moduleCopy(const QString &name);
    QTemporaryDir m_scratch;
};

void TestLumoHostPool::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

QString TestLumoHostPool::moduleCopy(const QString &name)
{
    const QString copy = m_scratch.filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(QString::fromUtf8(modulePath), copy))
        return QString();
    return copy;
}

void TestLumoHostPool::sameReportsAsOneJob()
{
    // The misbehaving fixtures among copies of the module, so that some fail after others
    // and beside them; the hang first, so that it costs one limit.
    const QStringList misbehaving{"hang_in_get_widget", "crash_in_constructor", "abort_in_create_ui", "exit_in_title",
                                  "garbage_output",     "control_texts",        "unresolved_symbol",  "unstable_answers",
                                  "kill_group",         "flood_protocol",       "leaking"};
    QStringList files;
    for (int index = 0; index < misbehaving.size(); ++index) {
        files << fixture(misbehaving.at(index));
        files << moduleCopy(QStringLiteral("libcopy%1.so").arg(index));
        QVERIFY(!files.last().isEmpty());
    }
    const QStringList common{"--json", "--timeout", "2"};
    const Run serial = ProgramRun::host(QStringList(common) << "--jobs" << "1" << files).run();
    const Run pooled = ProgramRun::host(QStringList(common) << "--jobs" << "3" << files).run();
    QCOMPARE(serial.exitCode, 1);
    QCOMPARE(plugins(serial).size(), files.size());
    QCOMPARE(pooled.exitCode, serial.exitCode);
    QCOMPARE(pooled.out, serial.out);
    QCOMPARE(pooled.err, serial.err);
}

void TestLumoHostPool::failureBlamedOnItsFile_data()
{
    QTest::addColumn<QString>("misbehaviour");
    QTest::addColumn<QString>("reason");
    QTest::newRow("crash") << "crash_in_constructor" << "crashed";
    QTest::newRow("signals the worker's group") << "kill_group" << "crashed";
    QTest::newRow("exit") << "exit_in_title" << "exited";
    QTest::newRow("writes into the report") << "garbage_output" << "bad-report";
    // Its writes reach every descriptor, the worker's end of the items' socket too.
    QTest::newRow("writes unsigned lines") << "unsigned_line" << "bad-report";
}

void TestLumoHostPool::failureBlamedOnItsFile()
{
    // The fixture comes after other files and beside them: each file has a process of its own.
    QFETCH(QString, misbehaviour);
    QFETCH(QString, reason);
    QStringList files;
    for (int index = 0; index < 3; ++index)
        files << moduleCopy(QStringLiteral("libblame%1.so").arg(index));
    files << fixture(misbehaviour) << moduleCopy(QStringLiteral("libblame3.so"));
    const Run pooled = ProgramRun::host(QStringList{"--json", "--verbose", "--jobs", "2"} << files).run();
    QCOMPARE(processesStarted(pooled), files.size());

    const QJsonArray reports = plugins(pooled);
    QCOMPARE(reports.size(), files.size());
    for (int index = 0; index < files.size(); ++index) {
        const QJsonObject report = reports.at(index).toObject();
        QCOMPARE(report.value("ok").toBool(), index != 3);
    }
    // Its verdict is the one it has in a child of its own.
    const Run alone = ProgramRun::host({"--json", "--jobs", "1", fixture(misbehaviour)}).run();
    const QJsonObject own = plugins(alone).first().toObject();
    QCOMPARE(own.value("reason").toString(), reason);
    QCOMPARE(reports.at(3).toObject(), own);
}

void TestLumoHostPool::failureKeepsTheMetaData_data()
{
    QTest::addColumn<QString>("misbehaviour");
    QTest::addColumn<QString>("reason");
    QTest::newRow("crash") << "crash_in_constructor" << "crashed";
    QTest::newRow("exit") << "exit_in_title" << "exited";
    QTest::newRow("hang") << "hang_in_get_widget" << "timed-out";
    QTest::newRow("writes into the report") << "garbage_output" << "bad-report";
}

void TestLumoHostPool::failureKeepsTheMetaData()
{
    // The metadata was read from the file before any of its code ran: however the child
    // ended, the report has it, as Qt reads it without loading the file. From the cache too.
    QFETCH(QString, misbehaviour);
    QFETCH(QString, reason);
    const QString file = fixture(misbehaviour);
    const QJsonObject expected = QPluginLoader(file).metaData();
    QVERIFY(!expected.value("IID").toString().isEmpty());
    QVERIFY(!expected.value("MetaData").toObject().value("Keys").toArray().isEmpty());
    const QString cache = m_scratch.filePath("metadata-" + misbehaviour + ".cache");
    for (const int processes : {1, 0}) {
        const Run run = ProgramRun::host({"--json", "--verbose", "--timeout", "1", "--cache", cache, file}).run();
        QCOMPARE(processesStarted(run), processes);
        const QJsonObject report = plugins(run).first().toObject();
        QCOMPARE(report.value("reason").toString(), reason);
        const QJsonObject metaData = report.value("metadata").toObject();
        QCOMPARE(metaData.value("IID"), expected.value("IID"));
        QCOMPARE(metaData.value("className"), expected.value("className"));
        QCOMPARE(metaData.value("keys"), expected.value("MetaData").toObject().value("Keys"));
    }
}

void TestLumoHostPool::earlierPluginChangesNoVerdict()
{
    // A translator that the first plug-in leaves installed would rename every later one.
    QStringList files{fixture("hijacking_translator")};
    for (int index = 0; index < 10; ++index)
        files << moduleCopy(QStringLiteral("libafter%1.so").arg(index));
    const Run run = ProgramRun::host(QStringList{"--json", "--jobs", "2"} << files).run();
    QCOMPARE(run.exitCode, 0);
    const QJsonArray reports = plugins(run);
    QCOMPARE(reports.size(), files.size());
    QCOMPARE(reports.at(0).toObject().value("entry").toObject().value("title").toString(), QString("Hijacker"));
    for (int index = 1; index < reports.size(); ++index)
        QCOMPARE(reports.at(index).toObject().value("entry").toObject().value("title").toString(), QString("Event Config"));
}

void TestLumoHostPool::validatorInParallel()
{
    // The checks' names and verdicts, in their order, and the reasons of those that fail,
    // but for the numbers (the heap's growth that the resource checks name varies from run
    // to run).
    auto verdicts = [](const Run &run) {
        QStringList lines;
        for (const QJsonValue &plugin : QJsonDocument::fromJson(run.out).object().value("plugins").toArray()) {
            for (const QJsonValue &value : plugin.toObject().value("checks").toArray()) {
                const QJsonObject check = value.toObject();
                const QString reason = check.value("reason").toString().replace(QRegularExpression("\\d+"), "N");
                lines << check.value("name").toString() + (check.value("passed").toBool() ? " passed" : " failed: " + reason);
            }
        }
        return lines;
    };
    const QStringList files{QString::fromUtf8(modulePath), fixture("crash_in_constructor"), fixture("unstable_answers"),
                            fixture("leaking"), fixture("unresolved_symbol")};
    const QStringList common{"--validate", "--level", "3", "--json"};
    const Run serial = ProgramRun::host(QStringList(common) << "--jobs" << "1" << files).run();
    const Run parallel = ProgramRun::host(QStringList(common) << "--jobs" << "4" << files).run();
    QCOMPARE(serial.exitCode, 1);
    QCOMPARE(parallel.exitCode, serial.exitCode);
    QVERIFY(verdicts(serial).size() > 20);
    QCOMPARE(verdicts(parallel), verdicts(serial));
    QCOMPARE(parallel.err, serial.err);
}

void TestLumoHostPool::hangInLoadCostsOneCheck_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << "1";
    QTest::newRow("four jobs") << "4";
}

void TestLumoHostPool::hangInLoadCostsOneCheck()
{
    // The first check that loads the library hangs and says so; every check after it,
    // those that loaded beside it too, is not run, at any number of jobs.
    QFETCH(QString, jobs);
    const QStringList arguments{"--validate", "--json", "--verbose", "--timeout", "1", "--jobs", jobs};
    const Run run = ProgramRun::host(arguments + QStringList{fixture("hang_in_load")}).run();
    QCOMPARE(run.exitCode, 1);
    // One time limit: before the first child that timed out ended, every check that loads
    // had started, or, one at a time, none started after it.
    const qsizetype firstTimeout = run.err.indexOf("child ended: kind 1");
    QVERIFY2(firstTimeout > 0, run.err.constData());
    const qsizetype converts = run.err.indexOf("checking object.converts");
    if (jobs == QLatin1String("1"))
        QCOMPARE(converts, qsizetype(-1));
    else
        QVERIFY2(converts >= 0 && converts < firstTimeout, run.err.constData());
    QCOMPARE(run.err.indexOf("child ended: kind 1", firstTimeout + 1) < 0, jobs == QLatin1String("1"));
    const QJsonArray checks = plugins(run).first().toObject().value("checks").toArray();
    QVERIFY(checks.size() > 8);
    QString hung;
    for (const QJsonValue &value : checks) {
        const QJsonObject check = value.toObject();
        const QString name = check.value("name").toString();
        const QString reason = check.value("reason").toString();
        if (name.startsWith("file.") && name != QLatin1String("file.symbols")) {
            QVERIFY2(check.value("passed").toBool(), qPrintable(name + ": " + reason));
        } else if (hung.isEmpty()) {
            hung = name;
            QVERIFY2(reason.startsWith("timed out after 1 s"), qPrintable(name + ": " + reason));
        } else {
            QCOMPARE(reason, QStringLiteral("not run: %1 failed").arg(hung));
        }
    }
    QCOMPARE(hung, QString("file.symbols"));
}

// Files that are slow, each well inside the time limit, and together over it: the limit is
// each file's, so none of them times out, however the jobs share them out.
void TestLumoHostPool::slowFilesEachInTheirLimit()
{
    QStringList files;
    for (int index = 0; index < 8; ++index) {
        const QString copy = m_scratch.filePath(QStringLiteral("libslow%1.so").arg(index));
        QFile::remove(copy);
        QVERIFY(QFile::copy(fixture("slow"), copy));
        files << copy;
    }
    // Four files a job, 2.8 s of work under a limit of 2 s.
    const Run run = ProgramRun::host(QStringList{"--json", "--jobs", "2", "--timeout", "2"} + files).run();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(plugins(run).size(), files.size());
    for (const QJsonValue &plugin : plugins(run))
        QVERIFY2(plugin.toObject().value("ok").toBool(), qPrintable(plugin.toObject().value("error").toString()));
}

void TestLumoHostPool::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no jobs") << QStringList{"--jobs", "0"} << "--jobs wants a number of children from 1 to 1024, not '0'";
    QTest::newRow("jobs not a number") << QStringList{"--jobs", "many"} << "--jobs wants";
    QTest::newRow("jobs in process") << QStringList{"--in-process", "--jobs", "2"} << "--jobs does not go with --in-process";
    QTest::newRow("cache in process") << QStringList{"--in-process", "--cache", "x"} << "--cache does not go with --in-process";
    QTest::newRow("cache validating") << QStringList{"--validate", "--cache", "x"} << "--cache does not go with --validate";
}

void TestLumoHostPool::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = ProgramRun::host(arguments << QString::fromUtf8(modulePath)).run();
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

void TestLumoHostPool::noElfFileStartsNoChild_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("children");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("text") << QByteArray("not a library\n") << 0;
    QTest::newRow("the magic cut short") << QByteArray("\x7f" "EL") << 0;
    // Whatever begins as an ELF file is inspected by a child, whose reader refuses it.
    QTest::newRow("the magic alone") << QByteArray("\x7f" "ELF") << 1;
    QTest::newRow("an ELF header cut") << QByteArray("\x7f" "ELF\x02\x01\x01") << 1;
}

void TestLumoHostPool::noElfFileStartsNoChild()
{
    QFETCH(QByteArray, content);
    QFETCH(int, children);
    QFile file(m_scratch.filePath("libnoelf.so"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    const QStringList files{file.fileName(), moduleCopy("libbesidenoelf.so")};
    const Run run = ProgramRun::host(QStringList{"--json", "--verbose"} + files).run();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(processesStarted(run), children + 1);
    // Reported as the host's own inspector reports it in process.
    const Run inProcess = ProgramRun::host(QStringList{"--json", "--in-process"} + files).run();
    QCOMPARE(plugins(run).at(0).toObject(), plugins(inProcess).at(0).toObject());
    QCOMPARE(plugins(run).at(0).toObject().value("reason").toString(), QString("not-a-plugin"));
    QVERIFY(plugins(run).at(1).toObject().value("ok").toBool());
}

QTEST_GUILESS_MAIN(TestLumoHostPool)
#include "tst_lumo_host_pool.moc"
