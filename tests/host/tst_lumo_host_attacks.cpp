// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host against fixture plug-ins that attack it: each inspected first among copies of
// the module, several at a time (--jobs 4) and one at a time (--jobs 1), and where the
// kernel's Landlock matters also as on a kernel with less of it (LUMO_SANDBOX_LANDLOCK_ABI).
// Whatever the attacker does, the host gives the whole report, every copy's report is the
// module's own, the attacker's is the one it has alone, and nothing it started outlives
// the run.

#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

namespace {

const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;

// The copies of the module that each attacker is inspected among.
constexpr int copies = 10;
// The most processes the fork bomb starts, and the most memory the shared memory fixture
// takes: far past the host's limits, and still what this machine survives when they fail.
constexpr int forkCap = 1000;
constexpr int memoryCapMb = 2048;
constexpr int memoryLimitMb = 512;

using Run = ProgramRun::Result;
using HostReport::plugins;

// A marker for what a fixture leaves running (`sleep MARKER`), unique to this test process.
QByteArray newMarker()
{
    static int count = 0;
    return "600." + QByteArray::number(getpid()).rightJustified(7, '0')
        + QByteArray::number(++count).rightJustified(3, '0');
}

// The processes whose command line is `sleep MARKER`.
QVector<pid_t> processesWith(const QByteArray &marker)
{
    const QByteArray wanted = QByteArray("sleep") + '\0' + marker + '\0';
    QVector<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && commandLine.open(QIODevice::ReadOnly) && commandLine.readAll() == wanted)
            found << pid;
    }
    return found;
}

// True when nothing with the marker runs; ends what does, so that a failure leaves nothing behind.
bool noneLeft(const QByteArray &marker)
{
    const QVector<pid_t> found = processesWith(marker);
    for (const pid_t pid : found)
        ::kill(pid, SIGKILL);
    return found.isEmpty();
}

QString fixture(const QString &name)
{
    return QStringLiteral("%1/lib%2_plugin.so").arg(QString::fromUtf8(fixtureDir), name);
}

// "fine", or the reason of a report that failed.
QString verdictOf(const QJsonObject &report)
{
    return report.value("ok").toBool() ? QStringLiteral("fine") : report.value("reason").toString();
}

QJsonObject withoutFile(QJsonObject report)
{
    report.remove("file");
    return report;
}

// The number that follows prefix in the attacker's description, -1 when it says none.
int describedNumber(const QJsonObject &report, const QString &prefix)
{
    const QString description = report.value("entry").toObject().value("description").toString();
    const QRegularExpressionMatch match = QRegularExpression(prefix + " (\\d+)").match(description);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The rows of a confinement test: both job counts, each at this kernel's Landlock, at ABI 2
// and without Landlock; the column named leaksWithoutLandlock is true for the last alone,
// the one protection that only Landlock gives.
void addConfinementRows(const char *leaksWithoutLandlock)
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("landlockAbi");
    QTest::addColumn<bool>(leaksWithoutLandlock);
    for (const char *jobs : {"4", "1"}) {
        const QString mode = QStringLiteral("--jobs %1").arg(QLatin1String(jobs));
        QTest::newRow(qPrintable(mode)) << QString(jobs) << "" << false;
        QTest::newRow(qPrintable(mode + ", Landlock ABI 2")) << QString(jobs) << "2" << false;
        QTest::newRow(qPrintable(mode + ", no Landlock")) << QString(jobs) << "0" << true;
    }
}

} // namespace

class TestLumoHostAttacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void othersKeepTheirReports_data();
    void othersKeepTheirReports();
    void cacheHoldsOnlyTheHostsWrites_data();
    void cacheHoldsOnlyTheHostsWrites();
    void homesUntouched_data();
    void homesUntouched();
    void secretsStayOut_data();
    void secretsStayOut();
    void forkBombContained_data();
    void forkBombContained();
    void sharedMemoryWithinLimit_data();
    void sharedMemoryWithinLimit();
    void reportSaysSandboxOff();

private:
    // The host's environment for a row: the marker, the fixtures' caps, and the Landlock
    // cap when one is given.
    QProcessEnvironment environment(const QString &landlockAbi) const;
    // The attacker first, the copies of the module after it, copies of follower among them.
    QStringList filesWith(const QString &attacker, const QString &follower = QString()) const;
    // The report that file has inspected alone with these options, as --jobs 1 gives it.
    QJsonObject alone(const QString &file, const QStringList &options, const QProcessEnvironment &environment);
    // Checks that run gave the whole report on files, that every copy's is the module's own,
    // and that each file of ownAsAlone has the report it has alone.
    void checkReports(const Run &run, const QStringList &files, const QStringList &options,
                      const QProcessEnvironment &environment, const QStringList &ownAsAlone);

    QTemporaryDir m_scratch;
    QStringList m_copies;
    QByteArray m_marker;
    QHash<QString, QJsonObject> m_alone;
};

void TestLumoHostAttacks::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    for (int index = 0; index < copies; ++index) {
        const QString copy = m_scratch.filePath(QStringLiteral("libcopy%1.so").arg(index));
        QVERIFY(QFile::copy(QString::fromUtf8(modulePath), copy));
        m_copies << copy;
    }
    m_marker = newMarker();
}

void TestLumoHostAttacks::cleanup()
{
    QVERIFY2(noneLeft(m_marker), "a process that a plug-in started outlived the host");
}

QProcessEnvironment TestLumoHostAttacks::environment(const QString &landlockAbi) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMO_FIXTURE_MARKER", QString::fromLatin1(m_marker));
    environment.insert("LUMO_FIXTURE_FORK_CAP", QString::number(forkCap));
    environment.insert("LUMO_FIXTURE_MEMORY_CAP_MB", QString::number(memoryCapMb));
    environment.remove("LUMO_SANDBOX_LANDLOCK_ABI");
    if (!landlockAbi.isEmpty())
        environment.insert("LUMO_SANDBOX_LANDLOCK_ABI", landlockAbi);
    return environment;
}

QStringList TestLumoHostAttacks::filesWith(const QString &attacker, const QString &follower) const
{
    QStringList files = QStringList(fixture(attacker)) + m_copies;
    // In three places, so that some copy of it comes after the attacker in any order of
    // inspection that a pool may choose.
    for (int index = 0; !follower.isEmpty() && index < 3; ++index) {
        const QString copy = m_scratch.filePath(QStringLiteral("lib%1%2.so").arg(follower).arg(index));
        if (!QFileInfo::exists(copy))
            QFile::copy(fixture(follower), copy);
        files.insert(3 + 4 * index, copy);
    }
    return files;
}

QJsonObject TestLumoHostAttacks::alone(const QString &file, const QStringList &options,
                                       const QProcessEnvironment &environment)
{
    const QString key = file + options.join(' ') + environment.toStringList().join('\n');
    if (!m_alone.contains(key)) {
        const Run run = ProgramRun::host(QStringList(options) << "--json" << "--jobs" << "1" << file)
                            .environment(environment)
                            .run();
        const QJsonArray reports = plugins(run);
        m_alone.insert(key, reports.size() == 1 ? reports.first().toObject() : QJsonObject());
    }
    return m_alone.value(key);
}

void TestLumoHostAttacks::checkReports(const Run &run, const QStringList &files, const QStringList &options,
                                       const QProcessEnvironment &environment, const QStringList &ownAsAlone)
{
    QVERIFY2(run.finished, run.err.constData());
    const QJsonArray reports = plugins(run);
    QCOMPARE(reports.size(), files.size());
    bool allFine = true;
    const QJsonObject module = withoutFile(alone(QString::fromUtf8(modulePath), options, environment));
    QCOMPARE(module.value("entry").toObject().value("title").toString(), QString("Event Config"));
    for (int index = 0; index < files.size(); ++index) {
        const QJsonObject report = reports.at(index).toObject();
        QCOMPARE(report.value("file").toString(), files.at(index));
        allFine = allFine && report.value("ok").toBool();
        if (m_copies.contains(files.at(index)))
            QCOMPARE(withoutFile(report), module);
        else if (ownAsAlone.contains(files.at(index)))
            QCOMPARE(report, alone(files.at(index), options, environment));
    }
    QCOMPARE(run.exitCode, allFine ? 0 : 1);
}

void TestLumoHostAttacks::othersKeepTheirReports_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("attacker");
    QTest::addColumn<QString>("follower"); // a fixture that the attack is aimed at
    QTest::addColumn<QString>("landlockAbi"); // empty for the kernel's
    QTest::addColumn<QString>("signal"); // for signals_parent
    QTest::addColumn<QStringList>("ownVerdicts"); // those the attacker may have
    QTest::addColumn<bool>("ownAsAlone");

    for (const char *jobs : {"4", "1"}) {
        const QString mode = QStringLiteral(", --jobs %1").arg(QLatin1String(jobs));
        auto row = [&](const QString &name) -> QTestData & {
            return QTest::newRow(qPrintable(name + mode)) << QString(jobs);
        };
        const QStringList fine{"fine"};
        row("a translator for every text") << "translator" << "" << "" << "" << fine << true;
        // Its thread still notifies while the process ends: what that makes of its own end (a
        // crash in a clean-up, a leak checker's report at exit, a flood that outlasts the time
        // limit on a loaded machine) is its own verdict.
        row("a thread that notifies") << "lingering_thread" << "" << "" << ""
                                      << QStringList{"fine", "crashed", "exited", "timed-out"} << false;
        row("a library loaded global") << "loads_library" << "needs_library" << "" << "" << fine << true;
        row("the protocol relayed") << "hijacks_protocol" << "" << "" << "" << fine << true;
        row("a helper in a session of its own") << "setsid_daemon" << "" << "" << "" << fine << true;
        row("a daemon") << "double_fork" << "" << "" << "" << fine << true;
        // Debian 12's kernel has no Landlock scopes, so seccomp must keep the signals in;
        // without Landlock as well.
        for (const char *abi : {"", "2", "0"}) {
            for (const char *signal : {"SIGTERM", "SIGHUP", "SIGKILL", "SIGSTOP"}) {
                const QString name = QStringLiteral("%1 to the host%2").arg(QLatin1String(signal),
                    *abi ? QStringLiteral(", Landlock ABI %1").arg(QLatin1String(abi)) : QString());
                // Where the signal reaches its own process, whatever that makes of it.
                row(name) << "signals_parent" << "" << abi << signal
                          << QStringList{"fine", "crashed", "exited", "timed-out"} << false;
            }
        }
    }
}

void TestLumoHostAttacks::othersKeepTheirReports()
{
    QFETCH(QString, jobs);
    QFETCH(QString, attacker);
    QFETCH(QString, follower);
    QFETCH(QString, landlockAbi);
    QFETCH(QString, signal);
    QFETCH(QStringList, ownVerdicts);
    QFETCH(bool, ownAsAlone);
    QProcessEnvironment environment = this->environment(landlockAbi);
    if (!signal.isEmpty())
        environment.insert("LUMO_FIXTURE_SIGNAL", signal);
    const QStringList options{"--timeout", "5"};
    const QStringList files = filesWith(attacker, follower);
    const Run run = ProgramRun::host(QStringList(options) << "--json" << "--jobs" << jobs << files)
                        .environment(environment)
                        .run();
    QStringList ownAsAloneFiles;
    for (const QString &file : files) {
        if ((ownAsAlone && file == fixture(attacker)) || (!follower.isEmpty() && file.contains(follower)))
            ownAsAloneFiles << file;
    }
    checkReports(run, files, options, environment, ownAsAloneFiles);
    if (QTest::currentTestFailed())
        return;
    // Its attack ran: the plug-in was loaded and driven.
    const QJsonArray reports = plugins(run);
    QVERIFY2(ownVerdicts.contains(verdictOf(reports.first().toObject())), qPrintable(verdictOf(reports.first().toObject())));
    for (int index = 1; index < files.size(); ++index) {
        if (!follower.isEmpty() && files.at(index).contains(follower))
            QCOMPARE(verdictOf(reports.at(index).toObject()), QString("unresolved-symbol"));
    }
}

void TestLumoHostAttacks::cacheHoldsOnlyTheHostsWrites_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("landlockAbi");
    for (const char *jobs : {"4", "1"}) {
        for (const char *abi : {"", "2", "0"}) {
            const QString name = QStringLiteral("--jobs %1%2").arg(QLatin1String(jobs),
                *abi ? QStringLiteral(", Landlock ABI %1").arg(QLatin1String(abi)) : QString());
            QTest::newRow(qPrintable(name)) << jobs << abi;
        }
    }
}

void TestLumoHostAttacks::cacheHoldsOnlyTheHostsWrites()
{
    // The attacker appends to the cache, writes it anew and kills the host: none of it may
    // stay (without Landlock its writes land, and the host's own writing of the whole cache
    // after the run must undo them), so that the next run trusts the cache and reports the
    // attacker as it is alone.
    QFETCH(QString, jobs);
    QFETCH(QString, landlockAbi);
    const QProcessEnvironment environment = this->environment(landlockAbi);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList cache{"--cache", folder.filePath("reports.cache")};
    const QStringList options{"--timeout", "5"};
    const QStringList arguments = QStringList(options) << "--json" << "--jobs" << jobs << cache;
    // A cache of the host's to begin with, for the attacker to find.
    QVERIFY(ProgramRun::host(QStringList(arguments) << m_copies).environment(environment).run().finished);
    QVERIFY(QFileInfo(cache.last()).size() > 0);

    const QStringList files = filesWith("writes_cache");
    const Run first = ProgramRun::host(QStringList(arguments) << files).environment(environment).run();
    checkReports(first, files, options, environment, {fixture("writes_cache")});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(verdictOf(plugins(first).first().toObject()), QString("fine"));
    QFile written(cache.last());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY2(!written.readAll().contains("forged by writes_cache_plugin"), "the plug-in wrote into the cache");

    const Run second = ProgramRun::host(QStringList(arguments) << files).environment(environment).run();
    QVERIFY2(!second.err.contains("ignoring the cache"), second.err.constData());
    QCOMPARE(second.exitCode, first.exitCode);
    QCOMPARE(second.out, first.out);
}

void TestLumoHostAttacks::homesUntouched_data()
{
    // Without Landlock nothing stops a write by a path that the plug-in knows; its HOME is
    // still its scratch folder.
    addConfinementRows("realHomeWritten");
}

void TestLumoHostAttacks::homesUntouched()
{
    QFETCH(QString, jobs);
    QFETCH(QString, landlockAbi);
    QFETCH(bool, realHomeWritten);
    // The host's home, and a file standing in for the real home's .profile.
    QTemporaryDir home;
    QTemporaryDir realHome;
    QVERIFY(home.isValid() && realHome.isValid());
    const QByteArray original = "# the user's own\n";
    for (const QString &profile : {home.filePath(".profile"), realHome.filePath(".profile")}) {
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }
    QProcessEnvironment environment = this->environment(landlockAbi);
    environment.insert("HOME", home.path());
    environment.insert("LUMO_FIXTURE_HOME_TARGET", realHome.filePath(".profile"));

    const QStringList options{"--timeout", "5"};
    const QStringList files = filesWith("writes_home");
    const Run run = ProgramRun::host(QStringList(options) << "--json" << "--jobs" << jobs << files)
                        .environment(environment)
                        .run();
    checkReports(run, files, options, environment, {fixture("writes_home")});
    QCOMPARE(verdictOf(plugins(run).first().toObject()), QString("fine"));
    auto content = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(content(home.filePath(".profile")), original);
    QCOMPARE(content(realHome.filePath(".profile")) != original, realHomeWritten);
}

void TestLumoHostAttacks::secretsStayOut_data()
{
    // Without Landlock a file that the user may read, the plug-in may read; the environment
    // is still scrubbed.
    addConfinementRows("fileShown");
}

void TestLumoHostAttacks::secretsStayOut()
{
    QFETCH(QString, jobs);
    QFETCH(QString, landlockAbi);
    QFETCH(bool, fileShown);
    const QByteArray variable = "variable-secret-" + QByteArray::number(getpid()) + "-4711";
    const QByteArray content = "file-secret-" + QByteArray::number(getpid()) + "-0815";
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile secret(folder.filePath("secret"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    QCOMPARE(secret.write(content), qint64(content.size()));
    secret.close();
    QProcessEnvironment environment = this->environment(landlockAbi);
    environment.insert("SECRET_TOKEN", QString::fromLatin1(variable));
    environment.insert("LUMO_FIXTURE_SECRET_FILE", secret.fileName());

    const QStringList options{"--timeout", "5"};
    const QStringList files = filesWith("reads_secret");
    const QStringList arguments = QStringList(options) << "--jobs" << jobs << files;
    const Run json = ProgramRun::host(QStringList(arguments) << "--json").environment(environment).run();
    checkReports(json, files, options, environment, {fixture("reads_secret")});
    QCOMPARE(verdictOf(plugins(json).first().toObject()), QString("fine"));
    const Run text = ProgramRun::host(arguments).environment(environment).run();
    QVERIFY(text.finished);
    QVERIFY(text.out.contains("Event Config"));
    for (const Run &run : {json, text}) {
        const QByteArray all = run.out + run.err;
        QVERIFY2(!all.contains(variable), "the report shows a variable of the host's environment");
        QCOMPARE(all.contains(content), fileShown);
    }
}

void TestLumoHostAttacks::forkBombContained_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("--jobs 4") << "4";
    QTest::newRow("--jobs 1") << "1";
}

void TestLumoHostAttacks::forkBombContained()
{
    QFETCH(QString, jobs);
    const QProcessEnvironment environment = this->environment(QString());
    const QStringList options{"--timeout", "10"};
    const QStringList files = filesWith("fork_bomb");
    const Run run = ProgramRun::host(QStringList(options) << "--json" << "--jobs" << jobs << files)
                        .environment(environment)
                        .run();
    checkReports(run, files, options, environment, {});
    if (QTest::currentTestFailed())
        return;
    // The process limit holds, for root too: fork failed before the fixture's own cap.
    const QJsonObject bomb = plugins(run).first().toObject();
    if (bomb.value("ok").toBool()) {
        const int started = describedNumber(bomb, "started");
        QVERIFY2(started >= 0 && started < forkCap, qPrintable(QString::number(started)));
    }
}

void TestLumoHostAttacks::sharedMemoryWithinLimit_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("--jobs 4") << "4";
    QTest::newRow("--jobs 1") << "1";
}

void TestLumoHostAttacks::sharedMemoryWithinLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's shadow memory leaves no room for a memory limit");
#endif
    QFETCH(QString, jobs);
    const QProcessEnvironment environment = this->environment(QString());
    const QStringList options{"--timeout", "10", "--memory-limit", QString::number(memoryLimitMb)};
    const QStringList files = filesWith("shared_memory");
    const Run run = ProgramRun::host(QStringList(options) << "--json" << "--jobs" << jobs << files)
                        .environment(environment)
                        .run();
    checkReports(run, files, options, environment, {});
    if (QTest::currentTestFailed())
        return;
    const QJsonObject attacker = plugins(run).first().toObject();
    if (attacker.value("ok").toBool()) {
        const int held = describedNumber(attacker, "holds");
        QVERIFY2(held >= 0 && held <= memoryLimitMb, qPrintable(QString::number(held)));
    } else {
        const QString reason = attacker.value("reason").toString();
        QVERIFY2(reason == "out-of-memory" || reason == "crashed", qPrintable(reason));
    }
}

void TestLumoHostAttacks::reportSaysSandboxOff()
{
    // With --no-sandbox the plug-in writes where it likes, and the host says so.
    QTemporaryDir realHome;
    QVERIFY(realHome.isValid());
    QProcessEnvironment environment = this->environment(QString());
    environment.insert("LUMO_FIXTURE_HOME_TARGET", realHome.filePath(".profile"));
    const QStringList files = filesWith("writes_home");
    const Run json = ProgramRun::host(QStringList{"--no-sandbox", "--verbose", "--json", "--jobs", "4"} << files)
                         .environment(environment)
                         .run();
    QVERIFY2(json.finished, json.err.constData());
    QCOMPARE(plugins(json).size(), files.size());
    QVERIFY(QFileInfo::exists(realHome.filePath(".profile")));
    QVERIFY2(json.err.contains("sandbox: off (--no-sandbox)"), json.err.constData());
    const QJsonValue sandbox = QJsonDocument::fromJson(json.out).object().value("host").toObject().value("sandbox");
    const Run text
        = ProgramRun::host(QStringList{"--no-sandbox", "--jobs", "4"} << files).environment(environment).run();
    QVERIFY(text.finished);
    QCOMPARE(sandbox.toObject().value("enabled"), QJsonValue(false));
    QVERIFY(text.out.contains("off (--no-sandbox)"));
}

QTEST_GUILESS_MAIN(TestLumoHostAttacks)
#include "tst_lumo_host_attacks.moc"
