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
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace LumoHost {

namespace {

QString fromExecutable(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(relative));
}

// The parser and its options, one set for parsing and for the help texts.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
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
        inspectWorker.setFlags(QCommandLineOption::HiddenFromHelp);
        validateWorker.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOptions({json, lang, screenshot, show, quitAfter, skinRoot, timeout, memoryLimit, inProcess, verbose,
                           validate, level});
        parser.addOption(junit);
        parser.addOptions({jobs, cache, noSandbox, inspectWorker, validateWorker});
    }
};

// Why file cannot be written, found before any plug-in runs; empty when it can be. A
// regular file is replaced through its folder; a device or pipe is written to directly.
QString unwritable(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile() && !info.isDir())
        return access(QFile::encodeName(file).constData(), W_OK) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (info.isDir())
        return QStringLiteral("it is a folder");
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("no folder %1").arg(folder.filePath());
    if (access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 is not writable").arg(folder.filePath());
    return QString();
}

HostOptions usage(const QString &message)
{
    HostOptions options;
    options.command = HostOptions::Command::Usage;
    options.usageError = message;
    return options;
}

} // namespace

HostOptions HostOptions::parse(const QStringList &arguments)
{
    Parser p;
    const QCommandLineParser &parser = p.parser;
    if (!p.parser.parse(arguments))
        return usage(parser.errorText());

    HostOptions options;
    // --help-all is the parser's own option; parse() leaves it to the caller.
    if (parser.isSet(p.help) || parser.isSet(p.version) || parser.optionNames().contains(QStringLiteral("help-all"))) {
        options.command = Command::Information;
        return options;
    }
    options.paths = parser.positionalArguments();
    options.json = parser.isSet(p.json);
    options.verbose = parser.isSet(p.verbose);
    // The host's own skin is always there to fall back on, then the skin search's roots.
    options.skinRoots = parser.values(p.skinRoot);
    options.skinRoots << defaultSkinRoot() << LumoPluginHost::SkinResolver::searchRoots();
    options.skinRoots.removeDuplicates();
    options.locale = parser.isSet(p.lang) ? parser.value(p.lang) : QLocale::system().name();
    options.show = parser.isSet(p.show);
    options.inProcess = parser.isSet(p.inProcess);
    options.screenshot = parser.value(p.screenshot);
    options.sandbox = !parser.isSet(p.noSandbox);

    // A fork server's children take their items from the parent, which gives what they need.
    if (parser.isSet(p.inspectWorker) || parser.isSet(p.validateWorker)) {
        options.command = parser.isSet(p.validateWorker) ? Command::ValidateWorker : Command::InspectWorker;
        if (!options.paths.isEmpty())
            return usage(QStringLiteral("a fork server takes no file"));
        return options;
    }
    options.command = parser.isSet(p.validate) ? Command::Validate : Command::Inspect;

    for (const QString &root : parser.values(p.skinRoot)) {
        if (!QFileInfo(root).isDir())
            return usage(QStringLiteral("--skin-root %1 is no folder").arg(root));
    }

    if (parser.isSet(p.quitAfter)) {
        if (!options.show)
            return usage(QStringLiteral("--quit-after goes with --show"));
        bool number = false;
        options.quitAfterMs = parser.value(p.quitAfter).toInt(&number);
        if (!number || options.quitAfterMs < 0)
            return usage(QStringLiteral("--quit-after wants milliseconds, not '%1'").arg(parser.value(p.quitAfter)));
    }
    if (parser.isSet(p.timeout)) {
        bool number = false;
        options.timeoutSeconds = parser.value(p.timeout).toInt(&number);
        if (!number || options.timeoutSeconds <= 0 || options.timeoutSeconds > LongestTimeoutSeconds)
            return usage(QStringLiteral("--timeout wants a number of seconds up to a day, not '%1'").arg(parser.value(p.timeout)));
    }
    if (parser.isSet(p.memoryLimit)) {
        bool number = false;
        options.memoryLimitMb = parser.value(p.memoryLimit).toInt(&number);
        if (!number || options.memoryLimitMb < 0)
            return usage(QStringLiteral("--memory-limit wants a number of megabytes, 0 for none, not '%1'")
                             .arg(parser.value(p.memoryLimit)));
    }
    if (parser.isSet(p.screenshot)) {
        options.imageFormat = QFileInfo(options.screenshot).suffix().toLower().toLatin1();
        const QList<QByteArray> supported = QImageWriter::supportedImageFormats();
        if (!supported.contains(options.imageFormat)) {
            QStringList formats;
            for (const QByteArray &format : supported)
                formats << QString::fromLatin1(format);
            return usage(QStringLiteral("cannot write %1: no image format for its suffix (supported: %2)")
                             .arg(options.screenshot, formats.join(QStringLiteral(", "))));
        }
        if (const QString problem = unwritable(options.screenshot); !problem.isEmpty())
            return usage(QStringLiteral("cannot write %1: %2").arg(options.screenshot, problem));
    }
    if (parser.isSet(p.level)) {
        bool number = false;
        options.level = parser.value(p.level).toInt(&number);
        if (!number || options.level < 1 || options.level > PluginValidator::StrictestLevel)
            return usage(QStringLiteral("--level is 1, 2 or %1, not '%2'")
                             .arg(PluginValidator::StrictestLevel)
                             .arg(parser.value(p.level)));
        if (options.command != Command::Validate)
            return usage(QStringLiteral("--level goes with --validate"));
    }
    if (parser.isSet(p.junit)) {
        if (options.command != Command::Validate)
            return usage(QStringLiteral("--junit goes with --validate"));
        options.junit = parser.value(p.junit);
        if (const QString problem = unwritable(options.junit); !problem.isEmpty())
            return usage(QStringLiteral("cannot write %1: %2").arg(options.junit, problem));
    }
    if (parser.isSet(p.jobs)) {
        bool number = false;
        options.jobs = parser.value(p.jobs).toInt(&number);
        if (!number || options.jobs < 1 || options.jobs > MostJobs)
            return usage(QStringLiteral("--jobs wants a number of children from 1 to %1, not '%2'")
                             .arg(MostJobs)
                             .arg(parser.value(p.jobs)));
    }
    if (parser.isSet(p.cache)) {
        options.cache = parser.value(p.cache);
        if (options.cache.isEmpty())
            return usage(QStringLiteral("--cache wants a file"));
        if (options.command == Command::Validate)
            return usage(QStringLiteral("--cache does not go with --validate"));
        if (const QString problem = LumoPluginHost::ScanCache::refusal(options.cache); !problem.isEmpty())
            return usage(QStringLiteral("--cache %1: %2").arg(options.cache, problem));
    }
    if (options.inProcess) {
        for (const QCommandLineOption *other : {&p.jobs, &p.cache, &p.noSandbox}) {
            if (parser.isSet(*other))
                return usage(QStringLiteral("--%1 does not go with --in-process").arg(other->names().first()));
        }
    }
    if (options.command == Command::Validate) {
        for (const QCommandLineOption *other : {&p.screenshot, &p.show, &p.inProcess, &p.lang, &p.skinRoot}) {
            if (parser.isSet(*other))
                return usage(QStringLiteral("--%1 does not go with --validate").arg(other->names().first()));
        }
    }
    return options;
}

void HostOptions::showInformation(const QStringList &arguments)
{
    // process() prints the help (Qt's own options too, for --help-all) or the version, and exits.
    Parser p;
    p.parser.process(arguments);
    std::exit(AllSucceeded);
}

int HostOptions::printUsageError(const QString &message)
{
    QTextStream(stderr) << LUMO_HOST_NAME ": " << message << "\nTry '" LUMO_HOST_NAME " --help' for more information.\n";
    return UsageError;
}

QString HostOptions::ownPluginFolder()
{
    return fromExecutable(LUMO_HOST_PLUGIN_DIR);
}

QString HostOptions::defaultSkinRoot()
{
    return fromExecutable(LUMO_HOST_SKIN_ROOT);
}

} // namespace LumoHost
