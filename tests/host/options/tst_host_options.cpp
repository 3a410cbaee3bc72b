// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's command line: each argument list against the options it gives, or the usage
// error it is.

#include "host_options.h"

#include <LumoPluginHost/skin_resolver.h>

#include <QtTest>

#include <functional>

using LumoHost::HostOptions;
using Command = HostOptions::Command;
using Change = std::function<void(HostOptions &)>;

// Lets QTest keep a Change in a table column: addColumn<Change>() and QFETCH() look the type up
// among Qt's meta-types. The macro specialises a Qt template, so it stands at global scope, ahead
// of the first use and outside the namespace below.
Q_DECLARE_METATYPE(Change)

namespace {

// A bare name for which the test makes no file. The rows that give it expect it back unchanged in
// paths, so a path that leads nowhere is no usage error at this stage.
const QString module = QStringLiteral("libmodule.so");

// The options of a plain run, as a row's change starts from them.
HostOptions defaults()
{
    // Starts from the values HostOptions gives its own members, so a row pins down a value only
    // where its change sets one; the rest is checked to be left as it was.
    HostOptions options;
    // The locale and the skin roots depend on the machine, so they are worked out here and not
    // written as constants.
    options.locale = QLocale::system().name();
    // The host's own root goes ahead of the resolver's search roots. The order counts, since the
    // lists are later compared element by element.
    options.skinRoots = QStringList{HostOptions::defaultSkinRoot()} + LumoPluginHost::SkinResolver::searchRoots();
    return options;
}

} // namespace

// Two tables, each with the test that walks it: options() for command lines that parse,
// usageErrors() for those refused. Both call HostOptions::parse() directly, so no host process
// starts and no plug-in is loaded.
class TestHostOptions : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a slot named like a test plus _data once to fill its table, then the test once
    // for each row. A pair is tied together by these names alone, so rename both or neither.
    void options_data();
    void options();
    void usageErrors_data();
    void usageErrors();
};

void TestHostOptions::options_data()
{
    // Each row streams its values in the order of these columns, and options() fetches them by the
    // same names and types; a mismatch shows only when the test runs.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Change>("change"); // from defaults() to the expected options

    // With no arguments at all the result must equal defaults(), so the change has nothing to do.
    QTest::newRow("nothing") << QStringList() << Change([](HostOptions &) {});
    QTest::newRow("files and folders") << QStringList{module, "plugins/"}
                                       << Change([](HostOptions &o) { o.paths = QStringList{module, "plugins/"}; });
    // The flag and the file land in separate members: --json takes no value, so the module after
    // it stays a path.
    QTest::newRow("json") << QStringList{"--json", module} << Change([](HostOptions &o) {
        o.json = true;
        o.paths = QStringList{module};
    });
    // The root "/" is given because a --skin-root must be an existing folder, and this one is
    // there on every Unix system. It goes in front of the default roots and replaces none of them.
    QTest::newRow("lang and skin") << QStringList{"--lang", "de", "--skin-root", "/"} << Change([](HostOptions &o) {
        o.locale = "de";
        o.skinRoots.prepend("/");
    });
    // The whole list is written out because order is the point: the given roots keep the order of
    // the command line, the temporary folder before "/". Prepending them one by one as they are
    // read would turn them round.
    QTest::newRow("skin roots in order, the host's last")
        << QStringList{"--skin-root", QDir::tempPath(), "--skin-root", "/"} << Change([](HostOptions &o) {
               o.skinRoots = QStringList{QDir::tempPath(), "/", HostOptions::defaultSkinRoot()}
                   + LumoPluginHost::SkinResolver::searchRoots();
           });
    // A root that is a default already gains no second entry, so the expected list is exactly that
    // of defaults().
    QTest::newRow("the host's skin root given") << QStringList{"--skin-root", HostOptions::defaultSkinRoot()}
                                                << Change([](HostOptions &) {});
    // The image format is taken from the suffix and kept in its own member. The bare name passes
    // the check for an existing folder, as it names none.
    QTest::newRow("screenshot png") << QStringList{"--screenshot", "home.png"} << Change([](HostOptions &o) {
        o.screenshot = "home.png";
        o.imageFormat = "png";
    });
    // Only the format is turned to lower case: "JPG" gives "jpg", while the file name must keep
    // its capitals, since file systems may tell the two apart.
    QTest::newRow("screenshot suffix in capitals") << QStringList{"--screenshot", "HOME.JPG"} << Change([](HostOptions &o) {
        o.screenshot = "HOME.JPG";
        o.imageFormat = "jpg";
    });
    // Zero milliseconds is a valid wait, unlike a zero --timeout, so a given 0 must not be taken
    // for a missing number.
    QTest::newRow("show, quit after") << QStringList{"--show", "--quit-after", "0"} << Change([](HostOptions &o) {
        o.show = true;
        o.quitAfterMs = 0;
    });
    // The upper end of the range, 24 * 60 * 60 = 86400 seconds. The row with 86401 among the usage
    // errors holds the other side of this edge.
    QTest::newRow("timeout, a day") << QStringList{"--timeout", "86400"}
                                    << Change([](HostOptions &o) { o.timeoutSeconds = 86400; });
    QTest::newRow("memory limit") << QStringList{"--memory-limit", "512"}
                                  << Change([](HostOptions &o) { o.memoryLimitMb = 512; });
    // Zero is in range here and stands for no limit at all; the first refused number is -1.
    QTest::newRow("no memory limit") << QStringList{"--memory-limit", "0"}
                                     << Change([](HostOptions &o) { o.memoryLimitMb = 0; });
    // This row and the next hold both ends of the accepted range, 1 and 1024; 1025 is a usage
    // error.
    QTest::newRow("jobs, one") << QStringList{"--jobs", "1"} << Change([](HostOptions &o) { o.jobs = 1; });
    QTest::newRow("jobs, the most") << QStringList{"--jobs", "1024"} << Change([](HostOptions &o) { o.jobs = 1024; });
    QTest::newRow("in process, verbose") << QStringList{"--in-process", "--verbose"} << Change([](HostOptions &o) {
        o.inProcess = true;
        o.verbose = true;
    });
    QTest::newRow("validate") << QStringList{"--validate", module} << Change([](HostOptions &o) {
        o.command = Command::Validate;
        o.paths = QStringList{module};
    });
    // Level 3 is the highest there is. The row also shows that --json, --verbose and --timeout go
    // with --validate, while several other options are refused beside it.
    QTest::newRow("validate, level 3, json, verbose")
        << QStringList{"--validate", "--level", "3", "--json", "--verbose", "--timeout", "2", module}
        << Change([](HostOptions &o) {
               o.command = Command::Validate;
               o.level = 3;
               o.json = true;
               o.verbose = true;
               o.timeoutSeconds = 2;
               o.paths = QStringList{module};
           });
    // The report's folder must exist, and /dev does, so the path is accepted on any machine
    // without preparing a file.
    QTest::newRow("validate, junit") << QStringList{"--validate", "--junit", "/dev/null", module}
                                     << Change([](HostOptions &o) {
                                            o.command = Command::Validate;
                                            o.junit = "/dev/null";
                                            o.paths = QStringList{module};
                                        });
    // With --list the command is no longer Validate but ListChecks, and the paths stay empty,
    // since a list of checks takes no file.
    QTest::newRow("list the checks") << QStringList{"--validate", "--list", "--json"} << Change([](HostOptions &o) {
        o.command = Command::ListChecks;
        o.json = true;
    });
    // Here --list and --roff come before the --validate they depend on: whether options go
    // together is judged on the whole command line, not in the order of reading.
    QTest::newRow("list the checks for the manual page") << QStringList{"--list", "--roff", "--validate"}
                                                         << Change([](HostOptions &o) {
                                                                o.command = Command::ListChecks;
                                                                o.roff = true;
                                                            });
    // For this row and the two after it the command is all that is compared; options() stops there
    // for Information.
    QTest::newRow("help") << QStringList{"--help"} << Change([](HostOptions &o) { o.command = Command::Information; });
    QTest::newRow("help-all") << QStringList{"--help-all"}
                              << Change([](HostOptions &o) { o.command = Command::Information; });
    QTest::newRow("version") << QStringList{"--version"}
                             << Change([](HostOptions &o) { o.command = Command::Information; });
    QTest::newRow("no sandbox") << QStringList{"--no-sandbox", "--jobs", "1"} << Change([](HostOptions &o) {
        o.sandbox = false;
        o.jobs = 1;
    });
    QTest::newRow("validate without a sandbox") << QStringList{"--validate", "--no-sandbox", module}
                                                << Change([](HostOptions &o) {
                                                       o.command = Command::Validate;
                                                       o.sandbox = false;
                                                       o.paths = QStringList{module};
                                                   });
    // A fork server takes skin roots, a language and --no-sandbox just as a plain run does, so the
    // members come out the same and only the command differs.
    QTest::newRow("inspecting fork server")
        << QStringList{"--skin-root", "/", "--lang", "de", "--no-sandbox", "--inspect-worker"}
        << Change([](HostOptions &o) {
               o.command = Command::InspectWorker;
               o.skinRoots.prepend("/");
               o.locale = "de";
               o.sandbox = false;
           });
    QTest::newRow("checking fork server") << QStringList{"--verbose", "--validate-worker"} << Change([](HostOptions &o) {
        o.command = Command::ValidateWorker;
        o.verbose = true;
    });
}

void TestHostOptions::options()
{
    // The row's change is applied to a fresh defaults(), so no row sees what another one set.
    QFETCH(QStringList, arguments);
    QFETCH(Change, change);
    HostOptions expected = defaults();
    change(expected);

    // parse() takes a whole command line with the program's name first, which the rows leave out.
    // Without it the first argument of a row would be taken for the name.
    const HostOptions parsed = HostOptions::parse(QStringList{"lumo-host"} + arguments);
    // Compared first because a failed QCOMPARE leaves the function: a row that is refused by
    // mistake then shows the error text and not some member that differs as a result.
    QCOMPARE(parsed.usageError, QString());
    // Compared as integers, which QCOMPARE can print on a mismatch without knowing the enum.
    QCOMPARE(int(parsed.command), int(expected.command));
    // Help and version settle what the host does by themselves, so the other members are left
    // unchecked for them.
    if (expected.command == Command::Information)
        return;
    // One comparison for each member, so that a failure names the one that differs. A member added
    // to HostOptions goes unchecked until it has a line here.
    QCOMPARE(parsed.paths, expected.paths);
    QCOMPARE(parsed.json, expected.json);
    QCOMPARE(parsed.locale, expected.locale);
    QCOMPARE(parsed.skinRoots, expected.skinRoots);
    QCOMPARE(parsed.junit, expected.junit);
    QCOMPARE(parsed.screenshot, expected.screenshot);
    QCOMPARE(parsed.imageFormat, expected.imageFormat);
    QCOMPARE(parsed.show, expected.show);
    QCOMPARE(parsed.quitAfterMs, expected.quitAfterMs);
    QCOMPARE(parsed.timeoutSeconds, expected.timeoutSeconds);
    QCOMPARE(parsed.memoryLimitMb, expected.memoryLimitMb);
    QCOMPARE(parsed.inProcess, expected.inProcess);
    QCOMPARE(parsed.verbose, expected.verbose);
    QCOMPARE(parsed.level, expected.level);
    QCOMPARE(parsed.jobs, expected.jobs);
    QCOMPARE(parsed.sandbox, expected.sandbox);
    QCOMPARE(parsed.roff, expected.roff);
}

void TestHostOptions::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // how the usage error starts

    // This text and the next are in the words of Qt's own command-line parser, which names an
    // unknown option without its dashes.
    QTest::newRow("unknown option") << QStringList{"--bogus", module} << "Unknown option 'bogus'.";
    QTest::newRow("option without its value") << QStringList{"--timeout"} << "Missing value after '--timeout'.";
    QTest::newRow("image format from no suffix") << QStringList{"--screenshot", "home", module}
                                                 << "cannot write home: no image format for its suffix";
    QTest::newRow("unknown suffix") << QStringList{"--screenshot", "home.xyz", module}
                                    << "cannot write home.xyz: no image format for its suffix";
    QTest::newRow("skin root that is not there") << QStringList{"--skin-root", "/nonexistent-skin", module}
                                                 << "--skin-root /nonexistent-skin is no folder";
    // /dev/null exists and is no folder, so this row fails if the check asks merely whether the
    // path exists.
    QTest::newRow("skin root that is a file") << QStringList{"--skin-root", "/dev/null", module}
                                              << "--skin-root /dev/null is no folder";
    // The folder is checked while the arguments are read, so a picture that could not be saved is
    // refused before any plug-in is inspected.
    QTest::newRow("screenshot in no folder") << QStringList{"--screenshot", "/nonexistent/home.png", module}
                                             << "cannot write /nonexistent/home.png: no folder /nonexistent";
    // The parent path exists but is a file, which must count as no folder, just like a missing
    // one.
    QTest::newRow("screenshot under a file") << QStringList{"--screenshot", "/dev/null/home.png", module}
                                             << "cannot write /dev/null/home.png: no folder /dev/null";
    QTest::newRow("--list without --validate") << QStringList{"--list"} << "--list goes with --validate";
    QTest::newRow("--list with a file") << QStringList{"--validate", "--list", module} << "--list takes no file";
    // Level 2 is a good value, so the message can come only from the pair of options.
    QTest::newRow("--list with a level") << QStringList{"--validate", "--list", "--level", "2"}
                                         << "--level does not go with --list";
    QTest::newRow("--roff without --list") << QStringList{"--validate", "--roff"} << "--roff goes with --list";
    QTest::newRow("--junit without --validate") << QStringList{"--junit", "report.xml", module}
                                                << "--junit goes with --validate";
    QTest::newRow("junit in no folder") << QStringList{"--validate", "--junit", "/nonexistent/report.xml", module}
                                        << "cannot write /nonexistent/report.xml: no folder /nonexistent";
    QTest::newRow("timeout not a number") << QStringList{"--timeout", "soon", module}
                                          << "--timeout wants a number of seconds up to a day, not 'soon'";
    // Together with 86401 below, this zero marks both outer edges of the range 1 to 86400.
    QTest::newRow("timeout zero") << QStringList{"--timeout", "0", module}
                                  << "--timeout wants a number of seconds up to a day, not '0'";
    QTest::newRow("timeout over a day") << QStringList{"--timeout", "86401", module}
                                        << "--timeout wants a number of seconds up to a day, not '86401'";
    QTest::newRow("jobs over the most") << QStringList{"--jobs", "1025", module}
                                        << "--jobs wants a number of children from 1 to 1024, not '1025'";
    QTest::newRow("memory limit not a number") << QStringList{"--memory-limit", "lots", module}
                                               << "--memory-limit wants a number of megabytes, 0 for none, not 'lots'";
    // The "-1" has to be read as the value of --memory-limit, not as an option of its own; the
    // message shows that it reached the range check.
    QTest::newRow("memory limit negative") << QStringList{"--memory-limit", "-1", module}
                                           << "--memory-limit wants a number of megabytes, 0 for none, not '-1'";
    QTest::newRow("--quit-after without --show") << QStringList{"--quit-after", "10", module}
                                                 << "--quit-after goes with --show";
    QTest::newRow("--quit-after not a number") << QStringList{"--show", "--quit-after", "soon"}
                                               << "--quit-after wants milliseconds, not 'soon'";
    QTest::newRow("--quit-after negative") << QStringList{"--show", "--quit-after", "-1"}
                                           << "--quit-after wants milliseconds, not '-1'";
    // Levels run from 1 to 3, so 4 here and 0 in the next row are the nearest values outside.
    QTest::newRow("level out of range") << QStringList{"--validate", "--level", "4", module}
                                        << "--level is 1, 2 or 3, not '4'";
    QTest::newRow("level zero") << QStringList{"--validate", "--level", "0", module} << "--level is 1, 2 or 3, not '0'";
    QTest::newRow("--level without --validate") << QStringList{"--level", "2", module} << "--level goes with --validate";
    // An option out of its place is told before what is wrong with its value.
    QTest::newRow("--level out of range without --validate") << QStringList{"--level", "4", module}
                                                             << "--level goes with --validate";
    // The value 'soon' is wrong as well, yet the message is about the missing --show: place comes
    // before value here too.
    QTest::newRow("--quit-after not a number without --show") << QStringList{"--quit-after", "soon", module}
                                                              << "--quit-after goes with --show";
    // Both options are flags without a value, so one pattern serves them, and each names its own
    // row. For "--show" the expected text is "--show does not go with --validate".
    for (const char *option : {"--show", "--in-process"})
        QTest::newRow(option) << QStringList{"--validate", option, module}
                              << QStringLiteral("%1 does not go with --validate").arg(option);
    QTest::newRow("--screenshot with --validate") << QStringList{"--validate", "--screenshot", "a.png", module}
                                                  << "--screenshot does not go with --validate";
    QTest::newRow("--lang with --validate") << QStringList{"--validate", "--lang", "de", module}
                                            << "--lang does not go with --validate";
    QTest::newRow("--skin-root with --validate") << QStringList{"--validate", "--skin-root", "/", module}
                                                 << "--skin-root does not go with --validate";
    QTest::newRow("fork server given a file") << QStringList{"--inspect-worker", module} << "a fork server takes no file";
    QTest::newRow("checking fork server given a file") << QStringList{"--validate-worker", module}
                                                       << "a fork server takes no file";
    // No file is given, so the clash of the two options is enough for the error.
    QTest::newRow("--no-sandbox with --in-process") << QStringList{"--in-process", "--no-sandbox"}
                                                    << "--no-sandbox does not go with --in-process";
}

void TestHostOptions::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Built like the command line in options(), with the program's name in front.
    const HostOptions parsed = HostOptions::parse(QStringList{"lumo-host"} + arguments);
    QCOMPARE(int(parsed.command), int(Command::Usage));
    // The rows hold just the start of the message, so text may follow it without breaking them. On
    // failure the whole message is printed.
    QVERIFY2(parsed.usageError.startsWith(message), qPrintable(parsed.usageError));
}

// Runs the tests under a QCoreApplication, so they need no display. The .moc file is included at
// the end because a class with Q_OBJECT in a source file needs its generated code in the same
// translation unit.
QTEST_GUILESS_MAIN(TestHostOptions)
#include "tst_host_options.moc"
