// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "host_options.h"

#include "plugin_validator.h"

#include <LumoPluginHost/plugin_discovery.h>
#include <LumoPluginHost/scan_cache.h>
#include <LumoPluginHost/skin_resolver.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QTextStream>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace LumoHost {

namespace {

// Turns the command line into one checked HostOptions value that names the command to run. parse()
// builds a Parser, copies over what needs no checking, settles the command, and then lets
// listProblem() and valueProblem() look for mistakes. The checks share one convention: an empty
// string means nothing is wrong, and the first message found ends the run as a Usage command built
// by usage(). Parsing itself prints nothing and does not exit; showInformation() and
// printUsageError() do that for the caller. Paths of the host's own folders hang off the
// executable's folder, so the application object has to exist before a Parser is built.
QString fromExecutable(const char *relative)
{
    // cleanPath() folds away ".." steps, so a relative "../share/x" beside /opt/bin/host becomes
    // /opt/share/x. This keeps the text short in the help and lets equal skin roots compare equal
    // as strings.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(relative));
}

// The parser and its options, one set for parsing and for the help texts.
struct Parser
{
    // Has to stay the first member: members are initialised in the order of declaration, and the
    // initialisers of help and version already call into this parser.
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    // From here on the options are only described; the parser does not know them until the
    // constructor's body adds them. An option declared here but left out there would be refused as
    // unknown.
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("Print one JSON document.")};
    QCommandLineOption lang{QStringLiteral("lang"),
                            QStringLiteral("Install the plug-ins' translations for LOCALE (default: the system's)."),
                            QStringLiteral("LOCALE")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Draw the home page into FILE, in the image format that its suffix names."),
                                  QStringLiteral("FILE")};
    QCommandLineOption show{QStringLiteral("show"), QStringLiteral("Show the home page in a window.")};
    QCommandLineOption quitAfter{QStringLiteral("quit-after"),
                                 QStringLiteral("With --show, close the window after MS milliseconds (for tests)."),
                                 QStringLiteral("MS")};
    // The text is filled in whenever a Parser is built, not only when help is printed, so even a
    // plain run computes the default skin root here.
    QCommandLineOption skinRoot{QStringLiteral("skin-root"),
                                QStringLiteral("Resolve skin paths against DIR first; may be given more than once, "
                                               "and %1, then the folders of %2 and %3 in the XDG data folders "
                                               "are searched after.")
                                    .arg(HostOptions::defaultSkinRoot(),
                                         QLatin1String(LumoPluginHost::SkinResolver::PathVariable),
                                         QStringLiteral(LUMO_HOST_NAME)),
                                QStringLiteral("DIR")};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("Give up on a plug-in after SECONDS (default: %1).")
                                   .arg(HostOptions::DefaultTimeoutSeconds),
                               QStringLiteral("SECONDS")};
    QCommandLineOption memoryLimit{QStringLiteral("memory-limit"),
                                   QStringLiteral("Limit each child's memory to MB megabytes, 0 for none (default: %1).")
                                       .arg(HostOptions::DefaultMemoryLimitMb),
                                   QStringLiteral("MB")};
    QCommandLineOption inProcess{
        QStringLiteral("in-process"),
        QStringLiteral("Inspect every plug-in in this process (for debugging: a plug-in that crashes ends the run).")};
    QCommandLineOption verbose{QStringLiteral("verbose"), QStringLiteral("Print the host's diagnostics (category lumo.host).")};
    QCommandLineOption validate{
        QStringLiteral("validate"),
        QStringLiteral("Check that each plug-in keeps the contract, instead of showing it; see --level.")};
    QCommandLineOption level{QStringLiteral("level"),
                             QStringLiteral("With --validate, the strictness LEVEL: 1 (default) the file, the object and the "
                                            "lifecycle; 2 also hostile hosts; 3 also resources and translations."),
                             QStringLiteral("LEVEL")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("With --validate, list the checks (name, level, gate, summary) instead of "
                                           "running them; with --json as a JSON array.")};
    QCommandLineOption roff{QStringLiteral("roff"), QStringLiteral("With --list, list the checks for the manual page.")};
    QCommandLineOption junit{QStringLiteral("junit"),
                             QStringLiteral("With --validate, also write the results to FILE as JUnit XML."),
                             QStringLiteral("FILE")};
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Run at most JOBS children at once, each inspecting one file or running one "
                                           "check (default: the cores this process may use)."),
                            QStringLiteral("JOBS")};
    QCommandLineOption noSandbox{QStringLiteral("no-sandbox"),
                                 QStringLiteral("Run the children unconfined, under the limits on memory and file sizes "
                                                "only (for debugging a plug-in that the sandbox stops).")};
    QCommandLineOption cache{QStringLiteral("cache"),
                             QStringLiteral("Remember each file's report in FILE, and report an unchanged file from it "
                                            "without inspecting it again."),
                             QStringLiteral("FILE")};
    QCommandLineOption inspectWorker{QStringLiteral("inspect-worker"),
                                     QStringLiteral("Be the parent's fork server: a child for each file it sends.")};
    QCommandLineOption validateWorker{QStringLiteral("validate-worker"),
                                      QStringLiteral("Be the parent's fork server: a child for each check it sends.")};

    // Registers the options and the positional argument. The order in which the options are added
    // is the order in which the help lists them, after help and version, which their own
    // initialisers added.
    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Loads client-UI plug-ins as the suite's desktop client does: reads each one's metadata, "
            "loads it, hands it the host's resource managers, builds its UI and prints its "
            "home-page entry. Each plug-in is inspected in a process of its own. Exit status: 0 when "
            "every plug-in was reported fine, 1 when any failed, 2 for a usage error."));
        parser.addPositionalArgument(QStringLiteral("plugins"),
                                     QStringLiteral("Plug-in files or folders of them (default: the folders of %1, "
                                                    "then %2 under /usr/local, then %3).")
                                         .arg(QLatin1String(LumoPluginHost::PluginDiscovery::PathVariable),
                                              QStringLiteral(LUMO_PLUGIN_INSTALL_DIR), HostOptions::ownPluginFolder()),
                                     QStringLiteral("[PLUGIN_FILE_OR_DIR ...]"));
        // The flags are set before the options are added because the parser keeps its own copy of
        // each: hiding the member afterwards would leave the option visible in the help.
        inspectWorker.setFlags(QCommandLineOption::HiddenFromHelp);
        validateWorker.setFlags(QCommandLineOption::HiddenFromHelp);
        roff.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOptions({json, lang, screenshot, show, quitAfter, skinRoot, timeout, memoryLimit, inProcess, verbose,
                           validate, level});
        parser.addOptions({list, roff});
        parser.addOption(junit);
        parser.addOptions({jobs, cache, noSandbox, inspectWorker, validateWorker});
    }
};

// Why file cannot be written, found before any plug-in runs; empty when it can be. A
// regular file is replaced through its folder; a device or pipe is written to directly.
QString unwritable(const QString &file)
{
    // QFileInfo follows symbolic links, so a link is judged by what it points to, and a dangling
    // one counts as a file still to be made.
    const QFileInfo info(file);
    // Something like /dev/stdout exists but is neither a regular file nor a folder, so its own
    // write permission decides. errno is read straight after access() fails, before another call
    // can overwrite it.
    if (info.exists() && !info.isFile() && !info.isDir())
        return access(QFile::encodeName(file).constData(), W_OK) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (info.isDir())
        return QStringLiteral("it is a folder");
    // For a bare name such as "out.png" this is the current folder. An existing regular file's own
    // permissions are not looked at, as it is the folder that has to allow the replacement.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("no folder %1").arg(folder.filePath());
    // Making an entry in a folder takes both write and search permission, so write alone is not
    // enough.
    if (access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 is not writable").arg(folder.filePath());
    return QString();
}

// What is wrong with --list and --roff on this command line; empty when nothing. Makes
// options a list of the checks when it asks for one.
QString listProblem(const Parser &p, HostOptions &options)
{
    // The command has to be settled before this runs, since --list is accepted only when it is
    // already Validate. On an error options is left as it was.
    const QCommandLineParser &parser = p.parser;
    if (parser.isSet(p.roff) && !parser.isSet(p.list))
        return QStringLiteral("--roff goes with --list");
    if (!parser.isSet(p.list))
        return QString();
    if (options.command != HostOptions::Command::Validate)
        return QStringLiteral("--list goes with --validate");
    if (!options.paths.isEmpty())
        return QStringLiteral("--list takes no file");
    // Options that would have no effect on a printed list are refused by name rather than ignored.
    // --json and --verbose are not among them, and --json chooses the list's form.
    for (const QCommandLineOption *other : {&p.level, &p.junit, &p.jobs, &p.timeout, &p.memoryLimit, &p.noSandbox,
                                            &p.screenshot, &p.show, &p.inProcess, &p.lang, &p.skinRoot, &p.cache}) {
        if (parser.isSet(*other))
            return QStringLiteral("--%1 does not go with --list").arg(other->names().first());
    }
    // Changing the command is also the signal to parse() to return at once, without going through
    // valueProblem().
    options.command = HostOptions::Command::ListChecks;
    options.roff = parser.isSet(p.roff);
    return QString();
}

// Starts from fresh defaults, so that nothing read before the mistake was found reaches the caller
// beside the message.
HostOptions usage(const QString &message)
{
    HostOptions options;
    options.command = HostOptions::Command::Usage;
    options.usageError = message;
    return options;
}

// An option that means something only beside another.
struct Companion
{
    // Pointers to members rather than options, so that a row names an option without being tied to
    // one Parser; p.*each.option then finds it in the Parser at hand.
    QCommandLineOption Parser::*option;
    QCommandLineOption Parser::*needs;
};

// An option that takes a whole number: the member it sets, the numbers it takes, and what its
// usage error says it wants.
struct WholeNumber
{
    // Both ends of the range are allowed values. The option is looked up in the Parser, while
    // value says which int of HostOptions receives the number.
    QCommandLineOption Parser::*option;
    int HostOptions::*value;
    int lowest;
    int highest;
    QString wants;
};

// Two options that do not go together.
struct Conflict
{
    QCommandLineOption Parser::*option;
    QCommandLineOption Parser::*other;
};

// The option's first name without dashes, which the messages put in themselves; taking it from the
// option keeps messages right when one is renamed.
QString name(const Parser &p, QCommandLineOption Parser::*option)
{
    return (p.*option).names().first();
}

// The options and flags that need no checking.
HostOptions plainOptions(const Parser &p)
{
    // Depends on a successful parse. An option that is not given yields false or an empty value
    // here, so the defaults of HostOptions hold only for members that this function does not
    // touch.
    const QCommandLineParser &parser = p.parser;
    HostOptions options;
    options.paths = parser.positionalArguments();
    options.json = parser.isSet(p.json);
    options.verbose = parser.isSet(p.verbose);
    // The host's own skin is always there to fall back on, then the skin search's roots.
    options.skinRoots = parser.values(p.skinRoot);
    // Order is priority: the folders from the command line come first, then the host's own, then
    // the search roots.
    options.skinRoots << HostOptions::defaultSkinRoot() << LumoPluginHost::SkinResolver::searchRoots();
    // Keeps the first of equal strings, so a root given with --skin-root that also occurs later
    // keeps its higher place: A, B, A becomes A, B.
    options.skinRoots.removeDuplicates();
    options.locale = parser.isSet(p.lang) ? parser.value(p.lang) : QLocale::system().name();
    options.show = parser.isSet(p.show);
    options.inProcess = parser.isSet(p.inProcess);
    options.screenshot = parser.value(p.screenshot);
    options.sandbox = !parser.isSet(p.noSandbox);
    return options;
}

// Reads each whole number into *options; the usage error of the first that is out of its range.
QString wholeNumberProblem(const Parser &p, HostOptions *options)
{
    // The rows are tried in this order, so with both --timeout 0 and --jobs 0 the message is about
    // --timeout.
    const WholeNumber wholeNumbers[] = {
        {&Parser::quitAfter, &HostOptions::quitAfterMs, 0, INT_MAX, QStringLiteral("--quit-after wants milliseconds")},
        {&Parser::timeout, &HostOptions::timeoutSeconds, 1, HostOptions::LongestTimeoutSeconds,
         QStringLiteral("--timeout wants a number of seconds up to a day")},
        {&Parser::memoryLimit, &HostOptions::memoryLimitMb, 0, INT_MAX,
         QStringLiteral("--memory-limit wants a number of megabytes, 0 for none")},
        {&Parser::level, &HostOptions::level, 1, PluginValidator::StrictestLevel,
         QStringLiteral("--level is 1, 2 or %1").arg(PluginValidator::StrictestLevel)},
        {&Parser::jobs, &HostOptions::jobs, 1, HostOptions::MostJobs,
         QStringLiteral("--jobs wants a number of children from 1 to %1").arg(HostOptions::MostJobs)},
    };
    for (const WholeNumber &each : wholeNumbers) {
        // An option not given keeps its default, even one outside the range that users may type:
        // jobs stays 0, meaning the cores available, although --jobs 0 is refused.
        if (!p.parser.isSet(p.*each.option))
            continue;
        const QString text = p.parser.value(p.*each.option);
        bool number = false;
        // toInt() gives 0 for text that is no number or overflows an int. The flag is therefore
        // needed beside the range: "--memory-limit abc" would otherwise pass as 0, no limit. A
        // refused value does stay in *options, which parse() then drops.
        options->*each.value = text.toInt(&number);
        if (!number || options->*each.value < each.lowest || options->*each.value > each.highest)
            return QStringLiteral("%1, not '%2'").arg(each.wants, text);
    }
    return QString();
}

// The usage error of the first file given that cannot be written, or of the cache's file.
QString fileProblem(const Parser &p, HostOptions *options)
{
    const QCommandLineParser &parser = p.parser;
    if (parser.isSet(p.screenshot)) {
        // Only the part after the last dot counts, in lower case to match the names Qt lists:
        // "home.page.PNG" gives "png". A name without a suffix gives an empty format, which is
        // refused below.
        options->imageFormat = QFileInfo(options->screenshot).suffix().toLower().toLatin1();
        const QList<QByteArray> supported = QImageWriter::supportedImageFormats();
        if (!supported.contains(options->imageFormat)) {
            QStringList formats;
            for (const QByteArray &format : supported)
                formats << QString::fromLatin1(format);
            return QStringLiteral("cannot write %1: no image format for its suffix (supported: %2)")
                .arg(options->screenshot, formats.join(QStringLiteral(", ")));
        }
        // Checked now so that a mistyped path is reported at once instead of after a long run of
        // plug-ins.
        if (const QString problem = unwritable(options->screenshot); !problem.isEmpty())
            return QStringLiteral("cannot write %1: %2").arg(options->screenshot, problem);
    }
    if (parser.isSet(p.junit)) {
        options->junit = parser.value(p.junit);
        if (const QString problem = unwritable(options->junit); !problem.isEmpty())
            return QStringLiteral("cannot write %1: %2").arg(options->junit, problem);
    }
    if (parser.isSet(p.cache)) {
        options->cache = parser.value(p.cache);
        if (options->cache.isEmpty())
            return QStringLiteral("--cache wants a file");
        // Relies on parse() having set the command. The pair stands here and not in
        // valueProblem()'s table of conflicts because that table is read later, after refusal()
        // would have judged the file.
        if (options->command == HostOptions::Command::Validate)
            return QStringLiteral("--cache does not go with --validate");
        if (const QString problem = LumoPluginHost::ScanCache::refusal(options->cache); !problem.isEmpty())
            return QStringLiteral("--cache %1: %2").arg(options->cache, problem);
    }
    return QString();
}

// Checks what the command line gives and reads its values into *options; the usage error of
// the first thing wrong, or empty.
QString valueProblem(const Parser &p, HostOptions *options)
{
    const QCommandLineParser &parser = p.parser;
    // Only folders typed by the user are checked; the roots that plainOptions() appended may be
    // absent without an error.
    for (const QString &root : parser.values(p.skinRoot)) {
        if (!QFileInfo(root).isDir())
            return QStringLiteral("--skin-root %1 is no folder").arg(root);
    }
    // Each row reads "the first needs the second": --level 2 without --validate gives "--level
    // goes with --validate".
    const Companion companions[] = {
        {&Parser::quitAfter, &Parser::show},
        {&Parser::level, &Parser::validate},
        {&Parser::junit, &Parser::validate},
    };
    for (const Companion &each : companions) {
        if (parser.isSet(p.*each.option) && !parser.isSet(p.*each.needs))
            return QStringLiteral("--%1 goes with --%2").arg(name(p, each.option), name(p, each.needs));
    }
    // Runs before fileProblem(), so a bad number is reported ahead of a file that cannot be
    // written.
    if (const QString problem = wholeNumberProblem(p, options); !problem.isEmpty())
        return problem;
    if (const QString problem = fileProblem(p, options); !problem.isEmpty())
        return problem;
    // Read last and from the top, so --show --lang de --validate is reported for --show alone. The
    // second option in each row is the mode that leaves the first without a use.
    const Conflict conflicts[] = {
        {&Parser::jobs, &Parser::inProcess},       {&Parser::cache, &Parser::inProcess},
        {&Parser::noSandbox, &Parser::inProcess},  {&Parser::screenshot, &Parser::validate},
        {&Parser::show, &Parser::validate},        {&Parser::inProcess, &Parser::validate},
        {&Parser::lang, &Parser::validate},        {&Parser::skinRoot, &Parser::validate},
    };
    for (const Conflict &each : conflicts) {
        if (parser.isSet(p.*each.option) && parser.isSet(p.*each.other))
            return QStringLiteral("--%1 does not go with --%2").arg(name(p, each.option), name(p, each.other));
    }
    return QString();
}

} // namespace

// The order of the steps decides which answer wins, and each return hands back a complete value.
// The caller has to look at command before anything else: for Usage and Information the other
// members are mostly defaults.
HostOptions HostOptions::parse(const QStringList &arguments)
{
    Parser p;
    // The parser's parse() reports failure where process() would print and exit. It fails for an
    // unknown option or a missing value, and since it comes first, --help beside an unknown option
    // is still a usage error.
    if (!p.parser.parse(arguments))
        return usage(p.parser.errorText());
    // --help-all is the parser's own option; parse() leaves it to the caller.
    if (p.parser.isSet(p.help) || p.parser.isSet(p.version)
        || p.parser.optionNames().contains(QStringLiteral("help-all"))) {
        // Returned before any value is checked, so "--help --jobs 0" shows the help and does not
        // complain about the number.
        HostOptions options;
        options.command = Command::Information;
        return options;
    }
    HostOptions options = plainOptions(p);
    // A fork server's children take their items from the parent, which gives what they need.
    if (p.parser.isSet(p.inspectWorker) || p.parser.isSet(p.validateWorker)) {
        // With both worker options given, ValidateWorker wins. Value options are not checked on
        // this path, and the numbers keep their defaults.
        options.command = p.parser.isSet(p.validateWorker) ? Command::ValidateWorker : Command::InspectWorker;
        return options.paths.isEmpty() ? options : usage(QStringLiteral("a fork server takes no file"));
    }
    // Set before the checks because listProblem() and fileProblem() both compare against it.
    options.command = p.parser.isSet(p.validate) ? Command::Validate : Command::Inspect;
    if (const QString problem = listProblem(p, options); !problem.isEmpty())
        return usage(problem);
    if (options.command == Command::ListChecks)
        return options;
    // Fills options in place while checking, so the result is complete only when the returned text
    // is empty.
    const QString problem = valueProblem(p, &options);
    return problem.isEmpty() ? options : usage(problem);
}

// Takes the arguments again because parse() keeps no Parser; the same options are built anew, so
// the help matches what was parsed.
void HostOptions::showInformation(const QStringList &arguments)
{
    // process() prints the help (Qt's own options too, for --help-all) or the version, and exits.
    Parser p;
    p.parser.process(arguments);
    // Keeps the promise of [[noreturn]] should process() come back, which it does when it finds
    // nothing to print.
    std::exit(AllSucceeded);
}

int HostOptions::printUsageError(const QString &message)
{
    // Goes to stderr, so that output meant for a pipe, such as JSON, stays free of it. The stream
    // is a temporary and flushes when the statement ends.
    QTextStream(stderr) << LUMO_HOST_NAME ": " << message << "\nTry '" LUMO_HOST_NAME " --help' for more information.\n";
    return UsageError;
}

// Found relative to the running executable rather than as a fixed path, so the folder moves along
// with the installation.
QString HostOptions::ownPluginFolder()
{
    return fromExecutable(LUMO_HOST_PLUGIN_DIR);
}

// Serves both the help text of --skin-root and the fallback root in plainOptions(), which keeps
// what is documented and what is searched the same.
QString HostOptions::defaultSkinRoot()
{
    return fromExecutable(LUMO_HOST_SKIN_ROOT);
}

} // namespace LumoHost
