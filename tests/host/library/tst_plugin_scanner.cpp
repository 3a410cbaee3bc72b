// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// PluginScanner in a host program of its own, as a host built apart uses it: this program
// is the host (--scan FILE...), its fork server (--scan-worker) and the test. What a
// plug-in starts, in a session of its own too, outlives neither the scan nor the host's
// SIGKILL; a plug-in that fails anywhere in the host's sequence fails the scan at that
// step; the fork server refuses to start once an application exists.

#include "session_process.h"

#include <LumoPluginHost/plugin_scanner.h>

#include <QtTest>

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

const char fixtureDir[] = FIXTURE_DIR;
const char modulePath[] = PLUGIN_FILE;

QString fixture(const char *name)
{
    return QStringLiteral("%1/lib%2_plugin.so").arg(QString::fromUtf8(fixtureDir), QLatin1String(name));
}

// In the file's own process, once the host's whole sequence ran: the entry's title.
QByteArray title(const QString &, const LumoPluginHost::HostSequence::Outcome &outcome)
{
    return outcome.entry.title.toUtf8();
}

// The host program: a line for each file, "FILE: title" or "FILE: reason: message".
int scan(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LumoPluginHost::PluginScanner scanner(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan-worker")});
    scanner.setTimeout(60000);
    // What a process wrote goes to this one's standard error, for a failure's diagnosis.
    scanner.setKeepErrors(true);
    QTextStream out(stdout);
    for (const LumoPluginHost::ScanVerdict &verdict : scanner.scan(QCoreApplication::arguments().mid(2))) {
        std::fwrite(verdict.errors.constData(), 1, size_t(verdict.errors.size()), stderr);
        out << verdict.file << ": "
            << (verdict.result ? QString::fromUtf8(verdict.report) : verdict.result.reasonKey() + ": " + verdict.result.message())
            << "\n";
    }
    return 0;
}

QByteArray newMarker()
{
    static int count = 0;
    return "600." + QByteArray::number(getpid()).rightJustified(7, '0') + QByteArray::number(++count).rightJustified(3, '0');
}

bool running(const QByteArray &marker)
{
    const QByteArray wanted = QByteArray("sleep", 6) + marker + '\0';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(wanted))
            return true;
    }
    return false;
}

} // namespace

class TestPluginScanner : public QObject
{
    Q_OBJECT

private slots:
    void nothingOutlivesTheScan_data();
    void nothingOutlivesTheScan();
    void nothingOutlivesTheHost();
    void failuresNameTheStep_data();
    void failuresNameTheStep();
    void serverRefusesAnApplication();

private:
    void startHost(SessionProcess &host, const QByteArray &marker, const QStringList &files);
};

void TestPluginScanner::startHost(SessionProcess &host, const QByteArray &marker, const QStringList &files)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMO_FIXTURE_MARKER"), QString::fromLatin1(marker));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    host.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--scan")} + files);
}

void TestPluginScanner::nothingOutlivesTheScan_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a helper in a session of its own") << fixture("setsid_daemon");
    QTest::newRow("a daemon, orphaned at once") << fixture("double_fork");
}

void TestPluginScanner::nothingOutlivesTheScan()
{
    QFETCH(QString, file);
    const QByteArray marker = newMarker();
    SessionProcess host;
    startHost(host, marker, {QString::fromUtf8(modulePath), file});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 0);
    const QByteArray out = host.readAllStandardOutput();
    QVERIFY2(out.contains(QString::fromUtf8(modulePath).toUtf8() + ": Event Config\n"),
             (out + host.readAllStandardError()).constData());
    QVERIFY2(out.contains(file.toUtf8() + ": "), out.constData());
    // Ended before the verdicts came back, not after.
    QVERIFY2(!running(marker), "a process that the plug-in started outlived the scan");
}

void TestPluginScanner::nothingOutlivesTheHost()
{
    const QByteArray marker = newMarker();
    SessionProcess host;
    startHost(host, marker, {fixture("daemon_then_hang")});
    QVERIFY(host.waitForStarted());
    // The plug-in hangs once what it leaves behind runs, in a session of its own.
    QTRY_VERIFY_WITH_TIMEOUT(running(marker), 20000);
    QCOMPARE(::kill(pid_t(host.processId()), SIGKILL), 0);
    QVERIFY(host.waitForFinished(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(!running(marker), "a process that the plug-in started outlived the host", 20000);
}

void TestPluginScanner::failuresNameTheStep_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("step");
    QTest::newRow("a crash in CreateUI") << fixture("abort_in_create_ui") << "crashed" << "in CreateUI";
    QTest::newRow("an exit in GetTitle") << fixture("exit_in_title") << "exited" << "in GetTitle";
    QTest::newRow("a throw in GetTitle") << fixture("throwing") << "threw" << "in GetTitle";
    QTest::newRow("no UI object") << fixture("no_ui") << "no-ui" << "in GetUI";
}

void TestPluginScanner::failuresNameTheStep()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, step);
    SessionProcess host;
    startHost(host, newMarker(), {file});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 0);
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(out.startsWith(file + ": " + reason + ": "), qPrintable(out + host.readAllStandardError()));
    QVERIFY2(out.trimmed().endsWith(step), qPrintable(out));
}

void TestPluginScanner::serverRefusesAnApplication()
{
    // A program that calls serveWorker() with its application built: a message, no fork.
    QProcess late;
    late.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--late-worker")});
    QVERIFY(late.waitForFinished(20000));
    QCOMPARE(late.exitStatus(), QProcess::NormalExit);
    QVERIFY(late.exitCode() != 0);
    QVERIFY2(late.readAllStandardError().contains("before any application or thread"), "no message");
}

int main(int argc, char **argv)
{
    const auto makeApplication = [&argc, argv] { return std::make_unique<QGuiApplication>(argc, argv); };
    if (argc > 1 && std::strcmp(argv[1], "--scan-worker") == 0)
        LumoPluginHost::PluginScanner::serveWorker(makeApplication, {}, title);
    if (argc > 1 && std::strcmp(argv[1], "--scan") == 0)
        return scan(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--late-worker") == 0) {
        QCoreApplication app(argc, argv);
        LumoPluginHost::PluginScanner::serveWorker(makeApplication, {}, title);
    }
    QCoreApplication app(argc, argv);
    TestPluginScanner test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plugin_scanner.moc"
