// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's children at any --jobs: the reports at --jobs N equal those at --jobs 1, a
// failure is blamed on the file that fails alone, an earlier plug-in changes no later
// verdict, the validator's checks in parallel and a hang among them, the cache of reports
// (--cache), and files that are no ELF file, refused without a child.

#include "session_process.h"

#include <QtTest>

#include <QJsonArray>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char hostProgram[] = LUMO_HOST;
const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs lumo-host with arguments, and variables (NAME=value, or NAME= for none) set in its environment.
Run runHost(const QStringList &arguments, const QStringList &variables = QStringList())
{
    SessionProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables) {
        const int equals = variable.indexOf('=');
        if (equals == variable.size() - 1)
            environment.remove(variable.left(equals));
        else
            environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(hostProgram), arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString fixture(const QString &name)
{
    return QStringLiteral("%1/lib%2_plugin.so").arg(QString::fromUtf8(fixtureDir), name);
}

QJsonArray plugins(const Run &run)
{
    return QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
}

// The number in the host's diagnostic "N processes started".
int processesStarted(const Run &run)
{
    const QRegularExpressionMatch match = QRegularExpression("(\\d+) processes started").match(QString::fromUtf8(run.err));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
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
    void cacheStartsNoChild();
    void damagedCacheIgnored_data();
    void damagedCacheIgnored();
    void cacheWriteFailure();
    void untrustedCacheRefused_data();
    void untrustedCacheRefused();
    void cacheForgetsWhatShapedLoading();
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
    const Run serial = runHost(QStringList(common) << "--jobs" << "1" << files);
    const Run pooled = runHost(QStringList(common) << "--jobs" << "3" << files);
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
    const Run pooled = runHost(QStringList{"--json", "--verbose", "--jobs", "2"} << files);
    QCOMPARE(processesStarted(pooled), files.size());

    const QJsonArray reports = plugins(pooled);
    QCOMPARE(reports.size(), files.size());
    for (int index = 0; index < files.size(); ++index) {
        const QJsonObject report = reports.at(index).toObject();
        QCOMPARE(report.value("ok").toBool(), index != 3);
    }
    // Its verdict is the one it has in a child of its own.
    const Run alone = runHost({"--json", "--jobs", "1", fixture(misbehaviour)});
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
        const Run run = runHost({"--json", "--verbose", "--timeout", "1", "--cache", cache, file});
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
    const Run run = runHost(QStringList{"--json", "--jobs", "2"} << files);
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
    const Run serial = runHost(QStringList(common) << "--jobs" << "1" << files);
    const Run parallel = runHost(QStringList(common) << "--jobs" << "4" << files);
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
    const Run run
        = runHost({"--validate", "--json", "--verbose", "--timeout", "1", "--jobs", jobs, fixture("hang_in_load")});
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
    const Run run = runHost(QStringList{"--json", "--jobs", "2", "--timeout", "2"} + files);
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
    const Run run = runHost(arguments << QString::fromUtf8(modulePath));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

void TestLumoHostPool::cacheStartsNoChild()
{
    // A file that is fine, one that crashes, one that hangs and one that the loader refuses.
    const QString copy = moduleCopy("libcached.so");
    const QStringList files{copy, fixture("crash_in_constructor"), fixture("hang_in_get_widget"),
                            fixture("unresolved_symbol")};
    const QString cache = m_scratch.filePath("reports.cache");
    const QStringList arguments = QStringList{"--json", "--verbose", "--timeout", "2", "--cache", cache} + files;
    const Run first = runHost(arguments);
    QCOMPARE(first.exitCode, 1);
    // A process for each file.
    QCOMPARE(processesStarted(first), files.size());
    QCOMPARE(plugins(first).at(2).toObject().value("reason").toString(), QString("timed-out"));

    const Run second = runHost(arguments);
    QCOMPARE(second.exitCode, first.exitCode);
    QCOMPARE(processesStarted(second), 0);
    QCOMPARE(second.out, first.out);

    // A file that changed is inspected again, and only it.
    QVERIFY(!moduleCopy("libcached.so").isEmpty());
    const Run changed = runHost(arguments);
    QCOMPARE(processesStarted(changed), 1);
    QCOMPARE(changed.out, first.out);
    QCOMPARE(processesStarted(runHost(arguments)), 0);
}

void TestLumoHostPool::damagedCacheIgnored_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("a byte changed") << "byte";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("others may write it") << "mode";
}

void TestLumoHostPool::damagedCacheIgnored()
{
    QFETCH(QString, damage);
    const QStringList files{moduleCopy("libdamaged.so"), fixture("crash_in_constructor")};
    const QString cache = m_scratch.filePath("damaged-" + damage + ".cache");
    const QStringList arguments = QStringList{"--json", "--verbose", "--cache", cache} + files;
    const Run first = runHost(arguments);
    QVERIFY(processesStarted(first) > 0);

    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == "byte") {
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    } else if (damage == "cut") {
        QVERIFY(file.resize(bytes.size() - 40));
    } else {
        QCOMPARE(chmod(QFile::encodeName(cache).constData(), 0666), 0);
    }
    file.close();

    const Run again = runHost(arguments);
    QVERIFY2(again.err.contains("ignoring the cache"), again.err.constData());
    QVERIFY(processesStarted(again) > 0);
    QCOMPARE(again.out, first.out);
    // Made anew, and trusted again.
    QCOMPARE(processesStarted(runHost(arguments)), 0);
}

void TestLumoHostPool::cacheWriteFailure()
{
    const Run run = runHost({"--json", "--cache", m_scratch.filePath("no-such-folder/reports.cache"),
                             QString::fromUtf8(modulePath)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("cannot write the cache"), run.err.constData());
    QCOMPARE(plugins(run).first().toObject().value("ok").toBool(), true);
}

void TestLumoHostPool::untrustedCacheRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a link to a file") << "link" << "a symbolic link";
    QTest::newRow("a link to nothing") << "dangling link" << "a symbolic link";
    QTest::newRow("a folder") << "folder" << "not a regular file";
    QTest::newRow("a pipe") << "pipe" << "not a regular file";
    // A file that someone else planted where the host would write.
    QTest::newRow("another user's file") << "other owner" << "another user owns it";
}

void TestLumoHostPool::untrustedCacheRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString cache = folder.filePath("reports.cache");
    const QString target = folder.filePath("target");
    const QByteArray targetBytes = "the file a link points at\n";
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    QCOMPARE(targetFile.write(targetBytes), targetBytes.size());
    targetFile.close();
    const QByteArray name = QFile::encodeName(cache);
    if (kind == "link") {
        QVERIFY(QFile::link(target, cache));
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(folder.filePath("nothing"), cache));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(cache));
    } else if (kind == "pipe") {
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    } else {
        if (geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QVERIFY(QFile::copy(target, cache));
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    }
    struct stat before;
    QCOMPARE(lstat(name.constData(), &before), 0);

    const Run run = runHost({"--json", "--cache", cache, QString::fromUtf8(modulePath)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral(LUMO_HOST_NAME ": --cache %1: %2").arg(cache, problem).toUtf8()),
             run.err.constData());
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    // Nothing written, through the link or in its place.
    struct stat after;
    QCOMPARE(lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QVERIFY(targetFile.open(QIODevice::ReadOnly));
    QCOMPARE(targetFile.readAll(), targetBytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

void TestLumoHostPool::cacheForgetsWhatShapedLoading()
{
    // A plug-in that finds the GUI library through $ORIGIN, in a folder of its own without it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString plugin = folder.filePath("libneeds_gui.so");
    const QString library = folder.filePath("libLumoGui.so.1");
    const QString guiLibrary = QStringLiteral(GUI_LIBRARY);
    QFile fixtureFile(fixture("notifying_widget"));
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    QByteArray image = fixtureFile.readAll();
    const QByteArray runPath = QFileInfo(guiLibrary).absolutePath().toUtf8() + '\0';
    const int at = image.indexOf(runPath);
    QVERIFY(at >= 0);
    image.replace(at, runPath.size(), QByteArray("$ORIGIN").leftJustified(runPath.size(), '\0'));
    QFile pluginFile(plugin);
    QVERIFY(pluginFile.open(QIODevice::WriteOnly));
    QCOMPARE(pluginFile.write(image), image.size());
    pluginFile.close();

    const QString cache = folder.filePath("reports.cache");
    const QStringList arguments{"--json", "--verbose", "--cache", cache, plugin};
    const QString found = "LD_LIBRARY_PATH=" + QFileInfo(guiLibrary).absolutePath();
    auto copyLibrary = [&] {
        QFile::remove(library);
        return QFile::copy(guiLibrary, library);
    };
    struct Step
    {
        const char *what;
        QStringList environment;
        std::function<bool()> change;
        const char *reason; // empty: fine
        int processes;
    };
    const QVector<Step> steps{
        {"not found", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"not found, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 0},
        {"found through LD_LIBRARY_PATH, as the hint says", {found}, [] { return true; }, "", 1},
        {"found through it, again", {found}, [] { return true; }, "", 0},
        {"LD_LIBRARY_PATH gone again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"another variable the loader reads", {"LD_LIBRARY_PATH=", "LD_BIND_NOT=1"}, [] { return true; },
         "cannot-load", 1},
        {"without the sandbox", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"the library put beside it", {"LD_LIBRARY_PATH="}, copyLibrary, "", 1},
        {"the library beside it, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "", 0},
        {"the library replaced", {"LD_LIBRARY_PATH="}, copyLibrary, "", 1},
        {"the library gone", {"LD_LIBRARY_PATH="}, [&] { return QFile::remove(library); }, "cannot-load", 1},
        {"the library gone, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 0},
    };
    for (const Step &step : steps) {
        QVERIFY2(step.change(), step.what);
        QStringList stepArguments = arguments;
        if (QByteArray(step.what) == "without the sandbox")
            stepArguments.prepend("--no-sandbox");
        const Run run = runHost(stepArguments, step.environment);
        const QJsonObject report = plugins(run).first().toObject();
        QVERIFY2(report.value("ok").toBool() == (*step.reason == 0),
                 qPrintable(QString("%1: %2").arg(step.what, QString::fromUtf8(run.err))));
        QCOMPARE(report.value("reason").toString(), QString(step.reason));
        QVERIFY2(processesStarted(run) == step.processes,
                 qPrintable(QString("%1: %2 processes").arg(step.what).arg(processesStarted(run))));
    }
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
    const Run run = runHost(QStringList{"--json", "--verbose"} + files);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(processesStarted(run), children + 1);
    // Reported as the host's own inspector reports it in process.
    const Run inProcess = runHost(QStringList{"--json", "--in-process"} + files);
    QCOMPARE(plugins(run).at(0).toObject(), plugins(inProcess).at(0).toObject());
    QCOMPARE(plugins(run).at(0).toObject().value("reason").toString(), QString("not-a-plugin"));
    QVERIFY(plugins(run).at(1).toObject().value("ok").toBool());
}

QTEST_GUILESS_MAIN(TestLumoHostPool)
#include "tst_lumo_host_pool.moc"
