// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The reference host as a user runs it: its JSON and text reports, its translations,
// its screenshot, and its errors for every kind of file it may be given.

#include "expected_entry.h"

#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <unistd.h>

namespace {

// These macros must expand to string literals, as they initialise char arrays; the tests turn them
// into QString where they use them.
const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;
const char skinImage[] = SKIN_IMAGE;

using Run = ProgramRun::Result;
using HostReport::onlyPlugin;

// The most memory that process pid has had resident, in kB; 0 once it is gone.
qint64 residentPeakKb(qint64 pid)
{
    // Linux keeps these figures in a text file for each process, and the file goes away with the
    // process, so failing to open it is an expected outcome and no error.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line looks like "VmHWM:     5120 kB". Dropping the six characters of the label and the
        // blanks leaves "5120 kB", whose first word gives 5120.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    // Also reached for a process that has ended but is not yet reaped: its status file is still
    // there, without the memory lines.
    return 0;
}

// A watch that keeps in peakKb the host's resident peak as seen while it runs (it only grows,
// so the last look before the end is close to it).
std::function<bool(pid_t)> recordingPeak(qint64 *peakKb)
{
    // The pointer is captured, not the number, so the variable must outlive the run. The maximum
    // keeps the last good reading when a later look finds the process gone and returns 0.
    return [peakKb](pid_t host) {
        *peakKb = qMax(*peakKb, residentPeakKb(host));
        return true;
    };
}

// A marker for what a fixture leaves running (`sleep MARKER`), unique to this test process.
QByteArray newMarker()
{
    // Counts the markers of this process, so that two of them differ although the process number
    // in them is the same.
    static int count = 0;
    // Process 1234 gives "600.0001234001" for its first marker: seven digits of process number,
    // then three of count. To sleep this is still a number of about 600 seconds, so a process that
    // escapes the clean-up ends by itself after ten minutes.
    return "600." + QByteArray::number(getpid()).rightJustified(7, '0')
        + QByteArray::number(++count).rightJustified(3, '0');
}

QProcessEnvironment withMarker(const QByteArray &marker)
{
    // A copy of the test's own environment with one variable added. The host hands it down to the
    // processes it starts, which is how the marker reaches a fixture.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMO_FIXTURE_MARKER", QString::fromLatin1(marker));
    return environment;
}

// The processes whose command line holds these arguments in a row, the program's name as
// its last part.
QVector<pid_t> processesWith(const QList<QByteArray> &arguments)
{
    // The kernel joins the arguments in cmdline with a NUL after each, so {"sleep", marker}
    // becomes "sleep\0marker\0". The last NUL keeps a marker from matching a longer one, and with
    // nothing asked for in front, "/usr/bin/sleep" matches too.
    QByteArray wanted;
    for (const QByteArray &argument : arguments)
        wanted += argument + '\0';
    QVector<pid_t> found;
    // Lists all of /proc, where processes are the folders with a number for a name; toInt() sorts
    // out the others, "." and ".." among them.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // The test itself is left out, so that noneLeft() cannot kill it. A process that ends
        // between the listing and the open is simply passed over.
        if (number && pid != getpid() && commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().contains(wanted))
            found << pid;
    }
    return found;
}

// True when no such process runs; ends those that do, so that a failure leaves nothing behind.
bool noneLeft(const QList<QByteArray> &arguments)
{
    // The answer comes from this list, taken before the kill: the first call returns false if
    // something ran and has ended it as well. A test may therefore also expect false, to prove
    // that a fixture did leave a process.
    const QVector<pid_t> found = processesWith(arguments);
    for (const pid_t pid : found)
        ::kill(pid, SIGKILL);
    return found.isEmpty();
}

QString fixture(const char *name)
{
    return QString::fromUtf8(fixtureDir) + QLatin1Char('/') + QString::fromUtf8(name);
}

int distance(QRgb a, QRgb b)
{
    // The sum of the differences in the three channels, from 0 for equal colours to 765 for black
    // against white. A bound of 40 allows about 13 in each channel.
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

// Each test starts the built host as a separate process through ProgramRun and judges it from
// outside, by its exit code, its two output streams and the files or processes it leaves. The
// tests share nothing but the scratch folder.
class TestLumoHost : public QObject
{
    Q_OBJECT

private slots:
    void jsonReport();
    void translatedReport();
    void textReportOfDefaultModule();
    void errors_data();
    void errors();
    void usageErrors_data();
    void usageErrors();
    void screenshotWriteFailure();
    void controlCharactersEscaped();
    void inProcess();
    void sameFileOnce();
    void systemLocale();
    void quietStandardError();
    void verbose();
    void helpAll();
    void permissionDenied();
    void descendantsEnd_data();
    void descendantsEnd();
    void signalsEndTheHost_data();
    void signalsEndTheHost();
    void floodsStayBounded_data();
    void floodsStayBounded();
    void outOfMemory();
    void validate_data();
    void validate();
    void oneFailureDoesNotStopOthers();
    void screenshot();
    void leakCheckSeesPastScreens();
    void segmentsUnderTheLimit();

private:
    // One folder for all the tests, deleted with this object. Names in it must not clash, since
    // QFile::link() fails on an existing one, and "missing.so" and "gone.so" must never be made:
    // tests count on their absence.
    QTemporaryDir m_scratch;
};

void TestLumoHost::jsonReport()
{
    const Run run = ProgramRun::host({"--json", QString::fromUtf8(modulePath)}).run();
    QCOMPARE(run.exitCode, 0);
    // The document has an "ok" of its own besides that of each plug-in, so both are checked.
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(document.value("ok").toBool(), true);
    const QJsonObject plugin = onlyPlugin(run);
    QCOMPARE(plugin.value("ok").toBool(), true);
    // The key must be there with an explicit null: a missing key gives an undefined value, for
    // which isNull() is false.
    QVERIFY(plugin.value("error").isNull());

    const QJsonObject metadata = plugin.value("metadata").toObject();
    QCOMPARE(metadata.value("IID").toString(), QString("org.qt-project.Qt.QStyleFactoryInterface"));
    QCOMPARE(metadata.value("className").toString(), QString("CAlarmManagerUIPlugin"));
    QCOMPARE(metadata.value("keys").toArray(), QJsonArray({"AlarmManagerUI"}));
    // The patch number is expected as 0 whatever Qt is in use: a module built with Qt 6.5.3 gives
    // "6.5.0".
    QCOMPARE(metadata.value("qtVersion").toString(), QString("%1.%2.0").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR));
    QCOMPARE(metadata.value("debug").toBool(), false);

    const QJsonObject object = plugin.value("plugin").toObject();
    QCOMPARE(object.value("name").toString(), QString("AlarmManagerUI"));
    QCOMPARE(object.value("rightName").toString(), QString("Default Right"));
    // Exact counts, not lower bounds, so one call more or less between host and module fails the
    // test.
    QCOMPARE(object.value("managersTaken").toInt(), 3);
    QCOMPARE(object.value("mainManagerGetterCalls").toInt(), 45);

    const QJsonObject entry = plugin.value("entry").toObject();
    // The entry gives the same image path twice. The path as the module wrote it and the file it
    // resolves to are reported separately, so a fault in finding the skin image shows apart from
    // one in the entry.
    const QString image = ExpectedEntry::ImagePath;
    QCOMPARE(entry.value("widgetName").toString(), QString(ExpectedEntry::WidgetName));
    QCOMPARE(entry.value("title").toString(), QString(ExpectedEntry::Title));
    QCOMPARE(entry.value("description").toString(), QString(ExpectedEntry::Description));
    QCOMPARE(entry.value("imagePath1").toString(), image);
    QCOMPARE(entry.value("imagePath2").toString(), image);
    QCOMPARE(entry.value("resolvedImage1").toString(), QFileInfo(skinImage).absoluteFilePath());
    QCOMPARE(entry.value("auxText1").toString(), QString(""));
    QCOMPARE(entry.value("auxText2").toString(), QString(""));
    QCOMPARE(entry.value("auxData").toString(), QString("invalid"));
    QCOMPARE(entry.value("auxFlag").toBool(), true);
    QCOMPARE(entry.value("view").toBool(), false);
    QCOMPARE(entry.value("icon").toBool(), false);
    QCOMPARE(entry.value("auxIcon1").toBool(), false);
    QCOMPARE(entry.value("auxIcon2").toBool(), false);
}

void TestLumoHost::translatedReport()
{
    // --lang overrides the locale of the machine, so the German texts are expected wherever the
    // test runs.
    const Run run = ProgramRun::host({"--json", "--lang", "de", QString::fromUtf8(modulePath)}).run();
    QCOMPARE(run.exitCode, 0);
    const QJsonObject entry = onlyPlugin(run).value("entry").toObject();
    QCOMPARE(entry.value("title").toString(), QString("Ereigniskonfiguration"));
    QCOMPARE(entry.value("description").toString(), QString("Details der Alarmkonfiguration"));

    // A locale that the module does not ship keeps the source texts.
    const Run untranslated = ProgramRun::host({"--json", "--lang", "fr", QString::fromUtf8(modulePath)}).run();
    // A missing translation is no failure: the exit code stays 0.
    QCOMPARE(untranslated.exitCode, 0);
    QCOMPARE(onlyPlugin(untranslated).value("entry").toObject().value("title").toString(), QString("Event Config"));
}

void TestLumoHost::textReportOfDefaultModule()
{
    // Without arguments the host loads the module of its own tree.
    const Run run = ProgramRun::host({}).run();
    QCOMPARE(run.exitCode, 0);
    // The file name proves which module was found, as the command line names none. The labels
    // below are matched with their padding, so a change to the report's columns has to be made
    // here too.
    QVERIFY(run.out.contains("libAlarmManagerUI.so"));
    QVERIFY(run.out.contains("Title:         \"Event Config\""));
    QVERIFY(run.out.contains("Description:   \"alarm cfg details\""));
    QVERIFY(run.out.contains("Qt version:      " + QByteArray::number(QT_VERSION_MAJOR) + "."));
}

void TestLumoHost::errors_data()
{
    // "reason" is the short code in the JSON report, compared whole; "message" is the start of the
    // text for people, which may go on with details that differ between machines.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    QVERIFY(m_scratch.isValid());
    // The suffix of a library on a plain text file: the contents have to decide, not the name.
    const QString text = m_scratch.filePath("notes.so");
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a library\n");
    // Closed here, not at the end of the function, so that the text is on disk for sure before a
    // host opens the file.
    notes.close();

#if QT_VERSION_MAJOR >= 6
    // Qt 6 renamed location() to path(), hence the two branches.
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    // This file is never created.
    QTest::newRow("missing path") << m_scratch.filePath("missing.so") << "missing" << "no such file or directory";
    QTest::newRow("text file") << text << "not-a-plugin" << "not a Qt plug-in";
    // A genuine shared library has the same reason as the text file, but a longer message that
    // says what is missing from it.
    QTest::newRow("library, no plug-in")
        << QString::fromUtf8(GUI_LIBRARY) << "not-a-plugin"
        << "not a Qt plug-in: the library has no plug-in metadata and exports no qt_plugin_instance";
    // This plug-in and the next are genuine and come with Qt, but serve other interfaces. They
    // load, and are turned down for the kind of their root object.
    QTest::newRow("Qt platform plug-in") << qtPlugins + "/platforms/libqminimal.so" << "other-plugin-kind"
                                         << "not a client-UI plug-in: its root object";
    QTest::newRow("Qt image plug-in") << qtPlugins + "/imageformats/libqgif.so" << "other-plugin-kind"
                                      << "not a client-UI plug-in: its root object";
    // The fixture poses as built for the major version that the host is not: under Qt 6 the
    // message must start with "built for Qt 5.15, but this host runs Qt 6.", under Qt 5 with
    // "built for Qt 6.5, but this host runs Qt 5.".
    QTest::newRow("other Qt") << fixture("libforeign_qt_plugin.so") << "other-qt"
                              << QStringLiteral("built for Qt %1, but this host runs Qt %2.")
                                     .arg(QT_VERSION_MAJOR >= 6 ? "5.15" : "6.5")
                                     .arg(QT_VERSION_MAJOR);
    // The real module of the other major version's build, where the test command made one.
    if (qstrlen(OTHER_QT_MODULE) > 0)
        QTest::newRow("other Qt's module") << QString::fromUtf8(OTHER_QT_MODULE) << "other-qt"
                                           << QStringLiteral("built for Qt %1.").arg(QT_VERSION_MAJOR >= 6 ? 5 : 6);
    // The same with its metadata in a form that this host cannot read (as Qt 5 before 5.15
    // wrote it, or a damaged note): the Qt Core library it links still names its Qt.
    if (qstrlen(OTHER_QT_MODULE) > 0) {
        // The module is read into memory and changed there, so the build's own file stays as it is
        // for the row above and for validate().
        QFile module(QString::fromUtf8(OTHER_QT_MODULE));
        QVERIFY(module.open(QIODevice::ReadOnly));
        QByteArray image = module.readAll();
        // The mark that opens the plug-in metadata. It is the one the other Qt writes, not the
        // host's: a host on Qt 6 looks into a Qt 5 module, so it searches for "QTMETADATA !".
        const QByteArray mark = QT_VERSION_MAJOR >= 6 ? QByteArray("QTMETADATA !") : QByteArray("qt-project!");
        const int at = image.indexOf(mark);
        // If the mark is not found, the index is -1 and the write below would hit an unrelated
        // byte, leaving the metadata readable.
        QVERIFY(at >= 0);
        // Replaces the "!" that ends the mark; for "QTMETADATA !", twelve characters long, that is
        // byte at + 11. One byte for another keeps the size, so all offsets in the library hold
        // and the damage is confined to the metadata.
        image[at + mark.size() - 1] = '?';
        const QString unreadable = m_scratch.filePath("libUnreadableMetaData.so");
        QFile copy(unreadable);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(image);
        copy.close();
        // With the metadata unreadable no minor version is known, so the comma follows right after
        // the major: "built for Qt 5, but", not "5.15".
        QTest::newRow("other Qt's module, metadata unreadable")
            << unreadable << "other-qt"
            << QStringLiteral("built for Qt %1, but this host runs Qt %2.").arg(QT_VERSION_MAJOR >= 6 ? 5 : 6).arg(QT_VERSION_MAJOR);
    }
    // From here on the fixtures are fit to be loaded or nearly so, and each fails at a step of its
    // own. The "in ..." part of a message names the call that was under way.
    QTest::newRow("no UI object") << fixture("libno_ui_plugin.so") << "no-ui"
                                  << "the plug-in built no UI object, in GetUI";
    QTest::newRow("no widget") << fixture("libno_widget_plugin.so") << "no-widget"
                               << "the plug-in's UI object has no widget, in GetWidget";
    // The text of the exception, "no title today", has to come through into the message.
    QTest::newRow("a throw in the entry") << fixture("libthrowing_plugin.so") << "threw"
                                          << "the plug-in threw: no title today, in GetTitle";
    QTest::newRow("crash in the constructor") << fixture("libcrash_in_constructor_plugin.so") << "crashed"
                                              << "crashed with SIGSEGV (Segmentation fault) in qt_plugin_instance";
    QTest::newRow("abort in CreateUI") << fixture("libabort_in_create_ui_plugin.so") << "crashed"
                                       << "crashed with SIGABRT (Aborted) in CreateUI";
    // The "2 s" is the --timeout that errors() passes; change one and the other must follow.
    QTest::newRow("hang in GetWidget") << fixture("libhang_in_get_widget_plugin.so") << "timed-out"
                                       << "timed out after 2 s in GetWidget";
    // Calling exit() inside a plug-in ends the process without a signal. It gets a reason of its
    // own, as an exit code alone could look like a proper end.
    QTest::newRow("exit in a descriptor read") << fixture("libexit_in_title_plugin.so") << "exited"
                                               << "the plug-in ended the process with exit code 3 in GetTitle";
    QTest::newRow("garbage in the report") << fixture("libgarbage_output_plugin.so") << "bad-report"
                                           << "the inspecting process gave no readable report";
    // The message goes on after the colon, so the row stops there.
    QTest::newRow("unresolved symbol") << fixture("libunresolved_symbol_plugin.so") << "unresolved-symbol"
                                       << "unresolved symbol lumo_fixture_function_that_no_library_defines: ";
    // The root object is of another kind, but deleting it crashes, and the crash is what gets
    // reported, with unload as the step.
    QTest::newRow("crash deleting another kind's object") << fixture("libcrash_on_delete_plugin.so") << "crashed"
                                                          << "crashed with SIGSEGV (Segmentation fault) in unload";
}

void TestLumoHost::errors()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    // Where these Qt plug-ins are not installed the host would call the file missing. Checking
    // first makes the failure say that the machine lacks the file.
    if (file.contains("/platforms/") || file.contains("/imageformats/"))
        QVERIFY2(QFile::exists(file), qPrintable(file));

    // The message on standard error must be the same in both modes; the JSON report repeats it and
    // adds the reason code.
    for (const bool json : {false, true}) {
        QStringList arguments{"--timeout", "2", file};
        if (json)
            arguments.prepend("--json");
        const Run run = ProgramRun::host(arguments).run();
        QCOMPARE(run.exitCode, 1);
        // For example "lumo-host: /tmp/x/notes.so: not a Qt plug-in": the absolute path is
        // expected whatever form was given. The name is joined to ": " by the preprocessor's rules
        // for adjacent literals, so LUMO_HOST_NAME must be a string literal.
        const QByteArray expected = LUMO_HOST_NAME ": " + QFileInfo(file).absoluteFilePath().toUtf8() + ": " + message.toUtf8();
        QVERIFY2(run.err.contains(expected), run.err.constData());
        if (json) {
            const QJsonObject plugin = onlyPlugin(run);
            QCOMPARE(plugin.value("ok").toBool(), false);
            QCOMPARE(plugin.value("reason").toString(), reason);
            QVERIFY(plugin.value("error").toString().startsWith(message));
        }
    }
}

void TestLumoHost::usageErrors_data()
{
    // Many of these pairs need only the parser; here they show that its errors reach standard
    // error and the exit code. The rows with -platform need a real process, as the window system
    // is what fails.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString module = QString::fromUtf8(modulePath);
    QTest::newRow("unknown option") << QStringList{"--bogus", module} << "Unknown option 'bogus'.";
    QTest::newRow("option without its value") << QStringList{module, "--lang"} << "Missing value after '--lang'.";
    QTest::newRow("--show without windows") << QStringList{"--show", "-platform", "offscreen", module}
                                            << "--show needs a platform with windows, and 'offscreen' has none";
    // Qt by itself ends a program with a fatal message when no platform plug-in starts. The row
    // expects the host to turn that into an ordinary usage error with exit code 2.
    QTest::newRow("unknown platform") << QStringList{"--show", "-platform", "nowhere", module}
                                      << "cannot start the window system: Could not find the Qt platform plugin";
    // Needs a machine without an X server on display 79, and Qt's xcb platform plug-in to try it
    // with.
    QTest::newRow("no display") << QStringList{"--show", "-platform", "xcb", "-display", ":79", module}
                                << "cannot start the window system: could not connect to display :79";
    QTest::newRow("image format from no suffix") << QStringList{"--screenshot", "home", module}
                                                 << "cannot write home: no image format for its suffix";
    QTest::newRow("unknown suffix") << QStringList{"--screenshot", "home.xyz", module}
                                    << "cannot write home.xyz: no image format for its suffix";
    QTest::newRow("timeout not a number") << QStringList{"--timeout", "soon", module}
                                          << "--timeout wants a number of seconds up to a day, not 'soon'";
    QTest::newRow("--quit-after without --show") << QStringList{"--quit-after", "10", module}
                                                 << "--quit-after goes with --show";
    QTest::newRow("level out of range") << QStringList{"--validate", "--level", "4", module}
                                        << "--level is 1, 2 or 3, not '4'";
    QTest::newRow("--level without --validate") << QStringList{"--level", "2", module}
                                                << "--level goes with --validate";
    QTest::newRow("--screenshot with --validate") << QStringList{"--validate", "--screenshot", "a.png", module}
                                                  << "--screenshot does not go with --validate";
    // The first whole number of seconds that overflows a 32-bit int in milliseconds: 2147484 *
    // 1000 is 2147484000, above 2147483647. It has to be refused, not wrap round to a negative
    // time.
    QTest::newRow("timeout over a day") << QStringList{"--timeout", "2147484", module}
                                        << "--timeout wants a number of seconds up to a day, not '2147484'";
    QTest::newRow("memory limit not a number") << QStringList{"--memory-limit", "lots", module}
                                               << "--memory-limit wants a number of megabytes, 0 for none, not 'lots'";
}

void TestLumoHost::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = ProgramRun::host(arguments).run();
    // Exit code 2 marks a wrong command line, 1 a plug-in that failed, so a script can tell them
    // apart.
    QCOMPARE(run.exitCode, 2);
    // The message must come first, with no warning from Qt ahead of it, and nothing may go to
    // standard output, where a reader may expect a report.
    QVERIFY2(run.err.startsWith(LUMO_HOST_NAME ": " + message.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestLumoHost::oneFailureDoesNotStopOthers()
{
    const QString module = QString::fromUtf8(modulePath);
    // The good module stands between a plug-in that fails and a file that is not there, so it
    // shows both that a failure does not stop the run and that the report keeps the order given.
    const Run run
        = ProgramRun::host({"--json", fixture("libno_ui_plugin.so"), module, m_scratch.filePath("gone.so")}).run();
    // One failure is enough for exit code 1, even though another plug-in was fine.
    QCOMPARE(run.exitCode, 1);
    const QJsonArray plugins = QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
    QCOMPARE(plugins.size(), 3);
    QCOMPARE(plugins[0].toObject().value("ok").toBool(), false);
    QCOMPARE(plugins[1].toObject().value("ok").toBool(), true);
    QCOMPARE(plugins[1].toObject().value("entry").toObject().value("title").toString(), QString("Event Config"));
    QCOMPARE(plugins[2].toObject().value("ok").toBool(), false);

    // A folder stands for the plug-ins in it.
    const Run folder = ProgramRun::host({"--json", QFileInfo(module).absolutePath()}).run();
    // This counts on the module being the sole plug-in in its build folder; a second one there
    // would break this test and sameFileOnce().
    QCOMPARE(folder.exitCode, 0);
    QCOMPARE(onlyPlugin(folder).value("file").toString(), QFileInfo(module).absoluteFilePath());
}

void TestLumoHost::screenshot()
{
    const QString png = m_scratch.filePath("home.png");
    const Run run = ProgramRun::host({"--screenshot", png, QString::fromUtf8(modulePath)}).run();
    QCOMPARE(run.exitCode, 0);
    QImage page(png);
    QVERIFY(!page.isNull());
    // Page and skin image are brought to the same format without alpha, so that their pixels can
    // be compared as plain colours.
    page = page.convertToFormat(QImage::Format_RGB32);

    // Layout of the host's page for one tile: 24 px margins, a 56 px header, a 280 x 220 tile.
    QCOMPARE(page.size(), QSize(24 + 280 + 24, 56 + 24 + 220 + 24));
    // The tile starts at x = 24, the margin, and y = 80, which is the header of 56 plus a margin
    // of 24.
    const QRect tile(24, 80, 280, 220);
    // The image is centred in the tile: (280 - 96) / 2 = 92. Its left edge is at 116 and its top
    // at 96.
    const QRect image(tile.left() + 92, tile.top() + 16, 96, 96);
    // The image's bottom() is 191, its last row and not one past it, so the title box begins at y
    // = 203. Its width of 256 is the tile's 280 less 12 on each side.
    const QRect title(tile.left() + 12, image.bottom() + 12, 256, 30);

    // The skin image is drawn where the tile's image goes.
    const QImage skin = QImage(QString::fromUtf8(skinImage)).scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    // A few points along the middle and one near the top tell the picture from an empty or shifted
    // one. They are compared with a tolerance, as the host's way of scaling need not round like
    // this one.
    for (const QPoint &at : {QPoint(12, 48), QPoint(48, 48), QPoint(84, 48), QPoint(48, 14)})
        QVERIFY2(distance(page.pixel(image.topLeft() + at), skin.pixel(at)) < 40,
                 qPrintable(QString("image pixel %1,%2").arg(at.x()).arg(at.y())));

    // The title is dark text on the white tile.
    int dark = 0;
    // Counts the dark pixels in the box of 256 x 30 = 7680. The text itself is not compared, since
    // its shape depends on the fonts of the machine.
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
    }
    QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
    // A pixel near the lower left corner, at (30, 293), away from image and text. It proves that
    // the tile is white, without which the dark pixels counted above would say little.
    QCOMPARE(page.pixel(tile.left() + 6, tile.bottom() - 6), qRgb(255, 255, 255));
}

void TestLumoHost::screenshotWriteFailure()
{
    // A full disk: the picture goes through a link to /dev/full, which is written to
    // directly, and the write error is reported, not a truncated file.
    const QString link = m_scratch.filePath("full.png");
    // The link lends /dev/full a .png suffix, without which the command line would be refused.
    // Every write to that device fails with "No space left on device".
    QVERIFY(QFile::link("/dev/full", link));
    const Run run = ProgramRun::host({"--screenshot", link, QString::fromUtf8(modulePath)}).run();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("cannot write the screenshot " + link.toUtf8() + ": No space left on device"),
             run.err.constData());
    // The link must survive: writing to a temporary file and renaming it over the target would
    // have put a plain file in its place.
    QVERIFY(QFileInfo(link).isSymLink());

    // The format follows the suffix.
    const QString jpeg = m_scratch.filePath("home.jpg");
    QCOMPARE(ProgramRun::host({"--screenshot", jpeg, QString::fromUtf8(modulePath)}).run().exitCode, 0);
    QFile written(jpeg);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The three bytes that a JPEG file begins with. Reading them shows that the contents follow
    // the suffix, not just the name.
    QVERIFY(written.read(3) == QByteArray("\xff\xd8\xff"));
}

void TestLumoHost::controlCharactersEscaped()
{
    const Run run = ProgramRun::host({fixture("libcontrol_texts_plugin.so")}).run();
    // Odd characters in a text are no fault of the plug-in's, so the run still counts as good.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Title:         \"Title\\nlumo-host: forged line\\u001b[2J\""), run.out.constData());
    QVERIFY(run.out.contains("Description:   \"tab\\there\\rreturn\""));
    // With a raw line break the second half of the title would start a line of its own and look
    // like a message from the host.
    for (const QByteArray &line : run.out.split('\n'))
        QVERIFY2(!line.startsWith("lumo-host: forged"), line.constData());
    // A raw escape character could drive the terminal, and a carriage return could overwrite the
    // start of a line, so neither may appear anywhere in the output.
    QVERIFY(!run.out.contains('\x1b') && !run.out.contains('\r'));
}

void TestLumoHost::inProcess()
{
    // The failing plug-in comes first, so the module after it is loaded into a process that has
    // already handled a failure.
    const Run run
        = ProgramRun::host({"--json", "--in-process", fixture("libno_ui_plugin.so"), QString::fromUtf8(modulePath)})
              .run();
    QCOMPARE(run.exitCode, 1);
    const QJsonArray plugins = QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
    QCOMPARE(plugins.size(), 2);
    // The reason is the one that errors() expects from a run with child processes, so readers of
    // the report need not know the mode.
    QCOMPARE(plugins[0].toObject().value("reason").toString(), QString("no-ui"));
    QCOMPARE(plugins[1].toObject().value("entry").toObject().value("title").toString(), QString("Event Config"));
}

void TestLumoHost::sameFileOnce()
{
    const QString module = QString::fromUtf8(modulePath);
    const QString link = m_scratch.filePath("libAlias.so");
    QVERIFY(QFile::link(module, link));
    // The same file three ways: by its path, as part of its folder, and through a link with
    // another name. One entry in the report means that they were recognised as one file.
    const Run run = ProgramRun::host({"--json", module, QFileInfo(module).absolutePath(), link}).run();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(run.out).object().value("plugins").toArray().size(), 1);
}

void TestLumoHost::systemLocale()
{
    // Without --lang the host follows LANG and LC_ALL, as Qt applications do.
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG, and LANGUAGE can override the choice of translation, so both are taken
    // out; otherwise a setting on the machine could hide the German one.
    german.insert("LANG", "de_DE.UTF-8");
    german.remove("LC_ALL");
    german.remove("LANGUAGE");
    const Run run = ProgramRun::host({"--json", QString::fromUtf8(modulePath)}).environment(german).run();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(onlyPlugin(run).value("entry").toObject().value("title").toString(), QString("Ereigniskonfiguration"));

    // A locale without a translation shows the source texts, and says so once.
    QProcessEnvironment french = german;
    // LANG still says German in this copy, so the run also shows that LC_ALL wins.
    french.insert("LC_ALL", "fr_FR.UTF-8");
    const Run untranslated = ProgramRun::host({"--json", QString::fromUtf8(modulePath)}).environment(french).run();
    QCOMPARE(untranslated.exitCode, 0);
    QCOMPARE(onlyPlugin(untranslated).value("entry").toObject().value("title").toString(), QString("Event Config"));
    // One line break means one line: the notice appears once, and nothing else is on standard
    // error.
    QCOMPARE(untranslated.err.count('\n'), 1);
    QVERIFY2(untranslated.err.contains(": no translation for fr_FR, showing the source texts"),
             untranslated.err.constData());
}

void TestLumoHost::quietStandardError()
{
    // A good run says nothing on standard error, even as root without XDG_RUNTIME_DIR,
    // and with an entry whose image is not in the skin.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable Qt warns on standard error about the runtime folder, so the row would
    // catch such a warning coming through.
    environment.remove("XDG_RUNTIME_DIR");
    // The C locale asks for no translation, which keeps away the notice that systemLocale()
    // expects for French.
    environment.insert("LANG", "C");
    environment.remove("LC_ALL");
    // Both plug-ins go into one picture, so the drawing code meets the entry without a skin image
    // as well.
    const Run run = ProgramRun::host({"--screenshot", m_scratch.filePath("quiet.png"), QString::fromUtf8(modulePath),
                                      fixture("libcontrol_texts_plugin.so")})
                        .environment(environment)
                        .run();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestLumoHost::verbose()
{
    // The silence without --verbose is checked first; else the text found below might be there in
    // every run.
    QCOMPARE(ProgramRun::host({QString::fromUtf8(modulePath)}).run().err, QByteArray());
    const Run run = ProgramRun::host({"--verbose", QString::fromUtf8(modulePath)}).run();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("lumo.host: inspecting"), run.err.constData());

    // The validator's diagnostics, its children's passed through.
    QCOMPARE(ProgramRun::host({"--validate", QString::fromUtf8(modulePath)}).run().err, QByteArray());
    const Run validation = ProgramRun::host({"--validate", "--verbose", QString::fromUtf8(modulePath)}).run();
    QCOMPARE(validation.exitCode, 0);
    // This line is the validator's own. The next check looks for "wrote:" in front of a child's
    // line, which shows that the child got the verbose setting too and that its output is passed
    // on.
    QVERIFY2(validation.err.contains("lumo.host: checking file.metadata"), validation.err.constData());
    QVERIFY2(validation.err.contains("wrote: lumo.host: running file.metadata"), validation.err.constData());
}

void TestLumoHost::helpAll()
{
    // --help-all adds Qt's own options to the help, and inspects nothing.
    const Run help = ProgramRun::host({"--help"}).run();
    const Run helpAll = ProgramRun::host({"--help-all"}).run();
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(helpAll.exitCode, 0);
    // The plain help points to --help-all but leaves out Qt's options, of which -platform serves
    // as the sample.
    QVERIFY(help.out.contains("--help-all") && !help.out.contains("-platform"));
    // "Home-page entry" is text of a report. Without a path the host would load its default
    // module, so its absence shows that the help ended the run first.
    QVERIFY2(helpAll.out.contains("-platform") && !helpAll.out.contains("Home-page entry"), helpAll.out.constData());
}

void TestLumoHost::permissionDenied()
{
    // As a user who may not read them; root reads everything, so root runs the host as nobody.
    QTemporaryDir scratch(QDir::tempPath() + "/lumo-denied-XXXXXX");
    // A folder of its own and not m_scratch: QTemporaryDir gives its folder to the owner alone,
    // and this one has to be opened to others.
    QVERIFY(scratch.isValid());
    // Others may list and enter the folder, so the refusals below come from the two entries in it
    // and not from the way to them.
    QFile::setPermissions(scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ExeOther | QFileDevice::ReadOther);
    const QString file = scratch.filePath("libsecret.so");
    QVERIFY(QFile::copy(QString::fromUtf8(modulePath), file));
    // Without read permission even for the owner, so the file is refused both to nobody and to an
    // ordinary user who runs the test.
    QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    const QString folder = scratch.filePath("closed");
    QVERIFY(QDir().mkdir(folder));
    // A folder with write permission alone can be neither listed nor entered.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner));

    // The host runs from a copy beside the files, so that nobody may start it (and its
    // children) wherever the build tree lies, a private home folder too.
    QString program = scratch.filePath(QStringLiteral(LUMO_HOST_NAME));
    QVERIFY(QFile::copy(ProgramRun::hostProgram(), program));
    // Others need both rights to the copy: to execute it, and to read it.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const Run run = ProgramRun(program, {"--json", file, folder}).asNobody().run();
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QJsonArray plugins = QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
    // Each of the two paths gets an entry, and neither refusal ends the run.
    QCOMPARE(plugins.size(), 2);
    for (const QJsonValue &plugin : plugins)
        QCOMPARE(plugin.toObject().value("reason").toString(), QString("unreadable"));
    QVERIFY(plugins[0].toObject().value("error").toString().contains("permission denied"));
    // The folder comes first in the report although it was given second, so the two entries are
    // told apart by position here.
    QCOMPARE(plugins[0].toObject().value("file").toString(), folder);
    QCOMPARE(plugins[1].toObject().value("error").toString(), QString("cannot read the file: permission denied"));
}

void TestLumoHost::descendantsEnd_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode"); // of the inspection and the validation
    QTest::addColumn<bool>("outlivesInProcess"); // what it starts outlives a host without its clean-up

    // The plug-in's SIGTERM to its group would end the host too, whose clean-up then runs.
    QTest::newRow("signals its group") << fixture("libkill_group_plugin.so") << 1 << false;
    // The plug-ins from here on answer properly and merely leave something running, so the exit
    // code is 0: what they start is cleaned up, not held against them.
    QTest::newRow("deaf to SIGTERM, in a group of its own") << fixture("libignore_term_plugin.so") << 0 << true;
    QTest::newRow("in a session of its own") << fixture("libsetsid_daemon_plugin.so") << 0 << true;
    QTest::newRow("double fork") << fixture("libdouble_fork_plugin.so") << 0 << true;
    QTest::newRow("QProcess::startDetached") << fixture("libstart_detached_plugin.so") << 0 << true;
}

void TestLumoHost::descendantsEnd()
{
    // What a plug-in starts, wherever it goes, ends with the child that ran the plug-in.
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(bool, outlivesInProcess);
    // A new marker for each row, so a process left by one row cannot be taken for another's.
    const QByteArray marker = newMarker();
    const QList<QByteArray> lingering{"sleep", marker};
    // The counter-check: without child processes the fixture's sleep must still be running
    // afterwards. If it were not, the checks below would pass for a fixture that starts nothing.
    // The result of this run does not matter, and noneLeft() ends what it finds.
    if (outlivesInProcess) {
        ProgramRun::host({"--in-process", file}).environment(withMarker(marker)).run();
        QVERIFY2(!noneLeft(lingering), "the fixture leaves nothing running");
    }
    for (const QString &mode : {QString("--json"), QString("--validate")}) {
        // Inspection and validation each run the plug-in in children of their own, so both are
        // tried.
        const Run run = ProgramRun::host({mode, "--timeout", "3", file}).environment(withMarker(marker)).run();
        QCOMPARE(run.exitCode, exitCode);
        // Looked at once and without waiting: when the host has returned, the processes must be
        // gone already.
        QVERIFY2(noneLeft(lingering), qPrintable(mode + ": a process that the plug-in started still runs"));
    }
}

void TestLumoHost::signalsEndTheHost_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("toGroup");
    QTest::addColumn<QString>("file");

    // The fixture leaves a process behind and then hangs, so the signal arrives in the middle of
    // an inspection with something to clean up.
    const QString daemonThenHang = fixture("libdaemon_then_hang_plugin.so");
    // A terminal sends Ctrl-C to the whole foreground group, so the host's children in that group
    // get the signal at the same moment as the host.
    QTest::newRow("SIGINT to its group (Ctrl-C)") << int(SIGINT) << true << daemonThenHang;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false << daemonThenHang;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false << daemonThenHang;
    // No clean-up can run in the host, but its children's supervisors still end all they started.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false << daemonThenHang;
}

void TestLumoHost::signalsEndTheHost()
{
    QFETCH(int, signal);
    QFETCH(bool, toGroup);
    QFETCH(QString, file);
    const QByteArray marker = newMarker();
    const QList<QByteArray> lingering{"sleep", marker};
    // The host's fork server, its children and their supervisors have the server's command
    // line, which names this run's own skin root.
    const QTemporaryDir skin;
    QVERIFY(skin.isValid());
    // The second "--skin-root" sets the server apart from the host: on the host's command line the
    // path is followed by the file, on the server's by the next root. Without it the list would
    // match the host as well.
    const QList<QByteArray> child{"--skin-root", QFile::encodeName(skin.path()), "--skin-root"};
    // The time limit of 60 s lies well beyond the 20 s allowed for the fixture to start, so that
    // the signal ends the run and not the limit.
    ProgramRun host = ProgramRun::host({"--timeout", "60", "--skin-root", skin.path(), file});
    QVERIFY(host.environment(withMarker(marker)).start());
    // Inside the hanging plug-in, once it has started what it leaves behind.
    QTRY_VERIFY_WITH_TIMEOUT(!processesWith(lingering).isEmpty(), 20000);
    // Shows that the pattern finds the children while they run; otherwise finding none later would
    // prove nothing.
    QVERIFY(!processesWith(child).isEmpty());

    const pid_t pid = host.pid();
    // A negative number sends the signal to the whole process group of that number. This works
    // only if the host leads a group of its own, apart from the test's.
    QCOMPARE(::kill(toGroup ? -pid : pid, signal), 0);
    const Run ended = host.finish();
    QVERIFY(!ended.cutShort);
    // The host must have died of the signal itself, not exited with some code after catching it,
    // so a calling shell sees what happened.
    QCOMPARE(ended.signal, signal);
    // After SIGKILL the children end on their own a moment later than the host, so this waits. The
    // sleep is looked for afterwards, since it is their supervisors that end it.
    QTRY_VERIFY(processesWith(child).isEmpty());
    QVERIFY2(noneLeft(child), "the child outlived the host");
    QVERIFY2(noneLeft(lingering), "a process that the plug-in started outlived the host");
}

void TestLumoHost::floodsStayBounded_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("reason"); // empty when it is reported fine

    // The flood goes to standard output and error, which are not part of the report, so the
    // plug-in still counts as good; in the next row it spoils the report itself.
    QTest::newRow("standard output and error, passed through") << fixture("libflood_output_plugin.so") << true << "";
    QTest::newRow("the report's descriptor") << fixture("libflood_protocol_plugin.so") << false << "bad-report";
}

void TestLumoHost::floodsStayBounded()
{
    // A plug-in that writes without bound takes no more than a few MB of the host's memory,
    // and the reports before it stand.
    QFETCH(QString, file);
    QFETCH(bool, verbose);
    QFETCH(QString, reason);
    // The good module stands first, so that its finished report is there to be lost when the flood
    // begins.
    QStringList arguments{"--json", "--timeout", "10", QString::fromUtf8(modulePath)};
    if (verbose)
        arguments.prepend("--verbose");
    // The same command without the flooding file gives the host's usual peak. Comparing with it
    // leaves out what Qt and the program take on this machine.
    qint64 baselineKb = 0;
    QCOMPARE(ProgramRun::host(arguments).watch(5, recordingPeak(&baselineKb)).run().exitCode, 0);
    qint64 peakKb = 0;
    // The file is appended to the same list, so the two runs differ in nothing else.
    const Run run = ProgramRun::host(arguments << file).watch(5, recordingPeak(&peakKb)).run();
    QCOMPARE(run.exitCode, reason.isEmpty() ? 0 : 1);
    const QJsonArray plugins = QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
    QCOMPARE(plugins.size(), 2);
    QCOMPARE(plugins[0].toObject().value("entry").toObject().value("title").toString(), QString("Event Config"));
    // A plug-in without a fault has no reason text, which reads as an empty string and equals the
    // empty one in the row.
    QCOMPARE(plugins[1].toObject().value("reason").toString(), reason);
    if (verbose) {
        // The output is cut, and the cut is announced. The bound below is 4 << 20 bytes, 4 MB.
        QVERIFY2(run.err.contains("(the rest left out)"), run.err.right(200).constData());
        QVERIFY2(run.err.size() < (4 << 20), qPrintable(QString::number(run.err.size())));
    }
    // A peak of 0 means that no reading was ever taken. Two of them would differ by 0 and pass the
    // bound of 16 * 1024 kB below without having measured anything.
    QVERIFY(baselineKb > 0 && peakKb > 0);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds on to freed memory for a while; elsewhere the bounds show.
    QVERIFY2(peakKb - baselineKb < 16 * 1024,
             qPrintable(QStringLiteral("%1 kB over %2 kB").arg(peakKb - baselineKb).arg(baselineKb)));
#endif
}

void TestLumoHost::outOfMemory()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's shadow memory leaves no room for a memory limit");
#endif
    const QString file = fixture("libout_of_memory_plugin.so");
    const Run run = ProgramRun::host({"--json", "--memory-limit", "256", file}).run();
    QCOMPARE(run.exitCode, 1);
    const QJsonObject plugin = onlyPlugin(run);
    QCOMPARE(plugin.value("reason").toString(), QString("out-of-memory"));
    // Compared whole: the message repeats the limit that was given and names the call in which
    // memory ran out.
    QCOMPARE(plugin.value("error").toString(), QString("ran out of memory (limit 256 MB) in CreateUI"));

    // The validator has to tell running out of memory from a crash too, and gives the same wording
    // as the reason of the check that ran the plug-in.
    const Run validation = ProgramRun::host({"--validate", "--json", "--memory-limit", "256", file}).run();
    QCOMPARE(validation.exitCode, 1);
    const QJsonObject checked
        = QJsonDocument::fromJson(validation.out).object().value("plugins").toArray().first().toObject();
    // Without this flag a report that lacks the check would pass, as the loop would compare
    // nothing.
    bool seen = false;
    for (const QJsonValue &check : checked.value("checks").toArray()) {
        if (check.toObject().value("name").toString() == QLatin1String("lifecycle.sequence")) {
            seen = true;
            QVERIFY2(check.toObject().value("reason").toString().startsWith("ran out of memory (limit 256 MB)"),
                     qPrintable(check.toObject().value("reason").toString()));
        }
    }
    QVERIFY(seen);
}

void TestLumoHost::validate_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("level");
    // Other checks may fail in the same run, so a row names just the one it is about.
    QTest::addColumn<QString>("failing"); // a check that must fail, or empty when all pass

    const QString module = QString::fromUtf8(modulePath);
    QTest::newRow("module, default level") << module << 1 << "";
    // The product's own module must pass at the highest level, where the most checks run.
    QTest::newRow("module, strictest level") << module << 3 << "";
    QTest::newRow("other Qt's file") << fixture("libforeign_qt_plugin.so") << 1 << "file.metadata";
    QTest::newRow("debug metadata") << fixture("libdebug_metadata_plugin.so") << 1 << "file.release";
    QTest::newRow("exports more") << fixture("libextra_exports_plugin.so") << 1 << "file.exports";
    // This fixture breaks two rules at once, so it has two rows, one for each check.
    QTest::newRow("lazy binding") << fixture("libunresolved_symbol_plugin.so") << 1 << "file.hardening";
    QTest::newRow("unresolved symbol") << fixture("libunresolved_symbol_plugin.so") << 1 << "file.symbols";
    QTest::newRow("crash in the constructor") << fixture("libcrash_in_constructor_plugin.so") << 1 << "object.converts";
    QTest::newRow("unstable answers") << fixture("libunstable_answers_plugin.so") << 1 << "object.stable-answers";
    if (qstrlen(OTHER_QT_MODULE) > 0)
        QTest::newRow("other Qt's module") << QString::fromUtf8(OTHER_QT_MODULE) << 1 << "file.metadata";
    QTest::newRow("no UI object") << fixture("libno_ui_plugin.so") << 1 << "lifecycle.sequence";
    QTest::newRow("hang in GetWidget") << fixture("libhang_in_get_widget_plugin.so") << 1 << "lifecycle.sequence";
    // The same leak passes at level 1 and fails at level 3 in the next row, which shows that the
    // check for it belongs to a stricter level and does not run by default.
    QTest::newRow("leak, default level") << fixture("libleaking_plugin.so") << 1 << "";
    QTest::newRow("leak, strictest level") << fixture("libleaking_plugin.so") << 3 << "resources.sequence-heap";
}

void TestLumoHost::validate()
{
    QFETCH(QString, file);
    QFETCH(int, level);
    QFETCH(QString, failing);
    // The limit of 2 s keeps the row with the hanging fixture short.
    const Run run
        = ProgramRun::host({"--validate", "--json", "--level", QString::number(level), "--timeout", "2", file}).run();
    QCOMPARE(run.exitCode, failing.isEmpty() ? 0 : 1);
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    // The report repeats the level it was made at, so that it can be read without the command
    // line.
    QCOMPARE(document.value("validator").toObject().value("level").toInt(), level);
    const QJsonObject plugin = document.value("plugins").toArray().first().toObject();
    QCOMPARE(plugin.value("passed").toBool(), failing.isEmpty());
    // True from the start when no check is to fail; otherwise it turns true once the named check
    // turns up in the report.
    bool seen = failing.isEmpty();
    for (const QJsonValue &value : plugin.value("checks").toArray()) {
        const QJsonObject check = value.toObject();
        // No check from above the asked level may slip into the report.
        QVERIFY(check.value("level").toInt() <= level);
        // A check gives its reason when it passes as well, not just when it fails.
        QVERIFY2(!check.value("reason").toString().isEmpty(), qPrintable(check.value("name").toString()));
        if (check.value("name").toString() == failing) {
            seen = true;
            QVERIFY2(!check.value("passed").toBool(), qPrintable(check.value("reason").toString()));
        }
        if (failing.isEmpty())
            QVERIFY2(check.value("passed").toBool(), qPrintable(check.value("name").toString() + ": "
                                                                 + check.value("reason").toString()));
    }
    // A misspelt or dropped check name ends here and not in a pass.
    QVERIFY2(seen, qPrintable("no check " + failing));

    // The text report: a summary table, one row a check.
    const Run text = ProgramRun::host({"--validate", "--level", QString::number(level), "--timeout", "2", file}).run();
    // The status stands between two blanks on each side, so this also holds the columns of the
    // table. When all pass, file.metadata stands in for the others.
    QVERIFY(text.out.contains(failing.isEmpty() ? QByteArray("  PASS  file.metadata") : "  FAIL  " + failing.toUtf8()));
    QVERIFY(text.out.contains(" checks passed"));
}

// In the sanitizer builds, an object that a plug-in loses is reported by the leak check of
// lumo-host, whose application is gone by then, even when it hangs off a screen, which Qt 5's
// offscreen platform never frees; and on Qt 5, whose screens the check holds as roots, by a
// child's too. (A child of Qt 6 ends with its application, and its screens, still there: what
// hangs off them is reachable, no leak to report.)
void TestLumoHost::leakCheckSeesPastScreens()
{
#ifndef __SANITIZE_ADDRESS__
    QSKIP("only the sanitizer builds check for leaks");
#endif
    const QString file = fixture("libscreen_connected_leak_plugin.so");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    const QJsonObject plugin = onlyPlugin(ProgramRun::host({"--json", file}).run());
    // The leak check ends the child with an exit code of its own, which the host sees as a plug-in
    // that ended the process.
    QCOMPARE(plugin.value("reason").toString(), QString("exited"));
#endif
    const Run inProcess = ProgramRun::host({"--json", "--in-process", file}).run();
    // In a run without children the leak is the host's own, so its exit code and standard error
    // carry the finding. On failure the last 600 bytes are printed.
    QVERIFY2(inProcess.exitCode != 0 && inProcess.err.contains("LeakSanitizer"), inProcess.err.right(600).constData());
    // The name from the allocation's stack ties the report to the object this fixture loses, and
    // not to some other leak in the process.
    QVERIFY2(inProcess.err.contains("ScreenConnectedLeakPlugin::CreateUI"), inProcess.err.right(600).constData());
}

// A plug-in whose segments leave no room under --memory-limit to map the library it needs
// ran out of memory, as the loader's message says, and loads without the limit.
void TestLumoHost::segmentsUnderTheLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's shadow memory leaves no room for a memory limit");
#endif
    const QString file = fixture("libhuge_segment_plugin.so");
    // Tried with the default number of jobs and with a single one, as the outcome must not depend
    // on how many children run.
    for (const QStringList &options : {QStringList{}, QStringList{"--jobs", "1"}}) {
        const Run run
            = ProgramRun::host(QStringList{"--json", "--memory-limit", "256"} + options + QStringList{file}).run();
        QCOMPARE(run.exitCode, 1);
        const QJsonObject plugin = onlyPlugin(run);
        QCOMPARE(plugin.value("reason").toString(), QString("out-of-memory"));
        const QString error = plugin.value("error").toString();
        // "failed to map segment" are the words of the system's dynamic loader. Keeping them after
        // the host's own text lets a reader see what the memory was wanted for.
        QVERIFY2(error.startsWith("ran out of memory (limit 256 MB) in load: ") && error.contains("failed to map segment"),
                 qPrintable(error));
    }
    // Without the limit it loads, and fails only for the UI object it does not build.
    QCOMPARE(onlyPlugin(ProgramRun::host({"--json", file}).run()).value("reason").toString(), QString("no-ui"));
}

// The test process needs no window system itself; where one is needed, the host it starts sets it
// up. So the tests run on machines without a display.
QTEST_GUILESS_MAIN(TestLumoHost)
#include "tst_lumo_host.moc"
