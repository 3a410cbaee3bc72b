// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What a host loads or runs is built hardened: full RELRO with immediate binding, a
// stack that is not executable, stack protection and fortified calls.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QByteArray readelf(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("readelf"), arguments);
    process.waitForFinished();
    return process.readAllStandardOutput();
}

} // namespace

class TestHardening : public QObject
{
    Q_OBJECT

private slots:
    void binaries_data();
    void binaries();
    void compileFlags();
};

void TestHardening::binaries_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("module") << QString::fromUtf8(PLUGIN_FILE);
    QTest::newRow("lumo-host") << QString::fromUtf8(LUMO_HOST);
    QTest::newRow("GUI library stand-in") << QString::fromUtf8(GUI_LIBRARY);
}

void TestHardening::binaries()
{
    QFETCH(QString, file);

    const QByteArray segments = readelf({"-l", "-W", file});
    QVERIFY2(segments.contains("GNU_RELRO"), "no RELRO segment");
    bool stackSeen = false;
    for (const QByteArray &line : segments.split('\n')) {
        if (line.contains("GNU_STACK")) {
            stackSeen = true;
            QVERIFY2(!line.contains(" RWE "), line.constData());
        }
    }
    QVERIFY2(stackSeen, "no GNU_STACK segment");

    const QByteArray dynamic = readelf({"-d", "-W", file});
    QVERIFY2(dynamic.contains("(BIND_NOW)") || dynamic.contains("Flags: NOW"), "not bound immediately");

    const QByteArray symbols = readelf({"--dyn-syms", "-W", file});
    QVERIFY2(symbols.contains("__stack_chk_fail"), "no stack protection");
}

void TestHardening::compileFlags()
{
    // Fortification leaves no mark where no call has a size known at compile time, so
    // the build's own record of its compile commands shows it.
    QFile file(QString::fromUtf8(COMPILE_COMMANDS));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray commands = QJsonDocument::fromJson(file.readAll()).array();
    QVERIFY(!commands.isEmpty());
    for (const QJsonValue &entry : commands) {
        const QString command = entry.toObject().value("command").toString();
        const QString source = entry.toObject().value("file").toString();
        QVERIFY2(command.contains("-fstack-protector-strong"), qPrintable(source));
#if !defined(LUMO_SANITIZE)
        QVERIFY2(command.contains("-D_FORTIFY_SOURCE=2"), qPrintable(source));
        QVERIFY2(command.contains("-O2") || command.contains("-O3"), qPrintable(source));
#endif
    }
}

QTEST_APPLESS_MAIN(TestHardening)
#include "tst_hardening.moc"
