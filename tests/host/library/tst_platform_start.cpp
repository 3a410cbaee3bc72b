// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// PlatformStart: the platform a host starts on, with and without a display, and the
// runtime folder it gives Qt; and lumo-host, which starts with it, without a display and
// without a runtime folder, quietly.

#include "program_run.h"
#include "saved_environment.h"

#include <LumoPluginHost/platform_start.h>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using LumoPluginHost::PlatformStart;
using Windows = PlatformStart::Windows;

// Qt 5 knows only types declared to its meta-type system, and a data row carries the enum from
// addColumn to QFETCH by that type.
Q_DECLARE_METATYPE(PlatformStart::Windows)

class TestPlatformStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void platform_data();
    void platform();
    void runtimeFolder();
    void runtimeFolderNotThroughALink();
    void hostStartsQuietlyWithoutADisplay();

private:
    QTemporaryDir m_scratch;
    // Made with the test object, before a slot has run, so it holds the values from outside. A
    // variable that a test changes in this process belongs in this list, or the change leaks into
    // the next test.
    const SavedEnvironment m_saved{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "TMPDIR"};
};

void TestPlatformStart::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

void TestPlatformStart::cleanup()
{
    // QtTest calls this after each test function and each data row, also after a failed
    // comparison, so no row starts with the variables of the one before.
    m_saved.restore();
}

void TestPlatformStart::platform_data()
{
    QTest::addColumn<Windows>("windows");
    QTest::addColumn<QByteArray>("chosen");   // QT_QPA_PLATFORM before, empty for unset
    QTest::addColumn<QByteArray>("display");  // DISPLAY, empty for unset
    QTest::addColumn<QByteArray>("argument"); // on the command line, or empty
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM after, empty for unset

    // Never gives offscreen even where DISPLAY is set; IfDisplay, in the next two rows, gives it
    // only where DISPLAY is not.
    QTest::newRow("never, with a display") << Windows::Never << QByteArray() << QByteArray(":0") << QByteArray()
                                           << QByteArray("offscreen");
    QTest::newRow("if a display, without") << Windows::IfDisplay << QByteArray() << QByteArray() << QByteArray()
                                           << QByteArray("offscreen");
    QTest::newRow("if a display, with one") << Windows::IfDisplay << QByteArray() << QByteArray(":0") << QByteArray()
                                            << QByteArray();
    QTest::newRow("always, without a display") << Windows::Always << QByteArray() << QByteArray() << QByteArray()
                                               << QByteArray();
    // What the user names wins over the host's choice. Named in the variable, it stays as it was;
    // named as an argument, in the two rows below, the variable stays unset even without a
    // display.
    QTest::newRow("the user's platform") << Windows::Never << QByteArray("minimal") << QByteArray() << QByteArray()
                                         << QByteArray("minimal");
    QTest::newRow("the user's -platform") << Windows::IfDisplay << QByteArray() << QByteArray() << QByteArray("-platform")
                                          << QByteArray();
    QTest::newRow("the user's --platform") << Windows::Never << QByteArray() << QByteArray() << QByteArray("--platform")
                                           << QByteArray();
}

void TestPlatformStart::platform()
{
    QFETCH(Windows, windows);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, platform);
    // Cleared first, so that the row alone decides, whatever session the tests run in.
    // WAYLAND_DISPLAY has no column and stays unset in each row.
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        qunsetenv(variable);
    if (!chosen.isEmpty())
        qputenv("QT_QPA_PLATFORM", chosen);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    QByteArray program("host");
    QByteArray value("xcb");
    // The pointers lead into the byte arrays above, which must outlive both calls. As in main, a
    // null pointer ends the list and is not counted: host, -platform, xcb and the null make a size
    // of 4 and an argc of 3.
    QVector<char *> argv{program.data()};
    if (!argument.isEmpty())
        argv << argument.data() << value.data();
    argv << nullptr;

    PlatformStart::prepare(int(argv.size() - 1), argv.data(), windows);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
    // platformChosen answers for the command line only: with QT_QPA_PLATFORM at minimal and no
    // argument, false is expected.
    QCOMPARE(PlatformStart::platformChosen(int(argv.size() - 1), argv.data()), !argument.isEmpty());
}

void TestPlatformStart::runtimeFolder()
{
    // Where XDG_RUNTIME_DIR is unset, the folder Qt falls back to, private, is made and named.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_scratch.path()));
    QByteArray program("host");
    char *argv[] = {program.data(), nullptr};
    PlatformStart::prepare(1, argv, Windows::Never);
    const QByteArray folder = QFile::encodeName(m_scratch.path()) + "/runtime-" + QByteArray::number(uint(getuid()));
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), folder);
    struct stat status;
    QCOMPARE(::stat(folder.constData(), &status), 0);
    // The mask drops the file type bits. What remains must be 0700: no right for the group or for
    // others.
    QCOMPARE(int(status.st_mode & 0777), 0700);

    // One that is set is left alone.
    qputenv("XDG_RUNTIME_DIR", "/somewhere");
    PlatformStart::prepare(1, argv, Windows::Never);
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/somewhere"));
}

void TestPlatformStart::runtimeFolderNotThroughALink()
{
    // A link planted where the folder would be, to a private folder of ours: not taken.
    const QString temporary = m_scratch.filePath("planted");
    const QString target = m_scratch.filePath("private-elsewhere");
    QVERIFY(QDir().mkpath(temporary));
    QVERIFY(QDir().mkpath(target));
    // Open to its owner only, so that the mode cannot be the reason for the refusal and the link
    // is the only one left.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString link = temporary + "/runtime-" + QString::number(uint(getuid()));
    QVERIFY(QFile::link(target, link));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    QByteArray program("host");
    char *argv[] = {program.data(), nullptr};
    PlatformStart::prepare(1, argv, Windows::Never);
    QVERIFY2(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"), qgetenv("XDG_RUNTIME_DIR").constData());
    // Refusing the link must not remove or replace it either.
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestPlatformStart::hostStartsQuietlyWithoutADisplay()
{
    ProgramRun host = ProgramRun::host(
        {"--lang", "C", "--in-process", "--screenshot", m_scratch.filePath("home.png"), QStringLiteral(PLUGIN_FILE)});
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        host.unset(QString::fromLatin1(variable));
    host.set(QStringLiteral("TMPDIR"), m_scratch.path())
        .set(QStringLiteral("XDG_STATE_HOME"), m_scratch.filePath("state"));
    const ProgramRun::Result run = host.run();
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    // size() is 0 for a missing file too, so this one check covers a screenshot that was not
    // written and one that is empty.
    QVERIFY(QFileInfo(m_scratch.filePath("home.png")).size() > 0);
}

// Runs on a QCoreApplication, which loads no platform plug-in, so the test needs no display itself
// and may change QT_QPA_PLATFORM freely.
QTEST_GUILESS_MAIN(TestPlatformStart)
#include "tst_platform_start.moc"
