// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host: loads client-UI plug-ins as the suite's desktop client does, prints what
// each offers, and draws the home page with their entries; with --validate, checks that
// each keeps the contract. Each plug-in runs in child processes of its own, so that no
// plug-in can take the report down.

#include "check_list_writer.h"
#include "host_options.h"
#include "inspect_command.h"
#include "platform_start.h"
#include "plugin_validator.h"
#include "report_output.h"
#include "validate_command.h"

#include <plugin_host/child_engine_p.h>
#include <plugin_host/platform_screens_p.h>

#include <QApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace LumoHost;

namespace {

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], wanted) == 0)
            return true;
    }
    return false;
}

// Whether the run may need Qt Gui and Widgets in this process: it draws the page
// (--screenshot, --show), runs plug-ins here (--in-process), lists Qt's own options
// (--help-all) or names one of them (-platform, -display...), which only a QApplication
// takes. Anything else, out of process, needs Qt Core alone: the children build their own
// application. A file named like such an option costs only the larger start.
bool needsGui(int argc, char **argv)
{
    static const char *const drawing[] = {"--screenshot", "--show", "--in-process", "--help-all"};
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        if (argument[0] == '-' && argument[1] != '-' && argument[1] != '\0')
            return true;
        for (const char *option : drawing) {
            const size_t length = std::strlen(option);
            if (std::strncmp(argument, option, length) == 0 && (argument[length] == '\0' || argument[length] == '='))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    PlatformStart::prepare(argc, argv);
    // The application as each of a fork server's children builds it, once it is confined.
    const auto makeApplication = [&argc, argv]() -> std::unique_ptr<QCoreApplication> {
        auto application = std::make_unique<QApplication>(argc, argv);
        PlatformStart::finish();
        QCoreApplication::setApplicationName(QStringLiteral(LUMO_HOST_NAME));
        QCoreApplication::setApplicationVersion(QStringLiteral(LUMO_HOST_VERSION));
        return application;
    };
    // A fork server builds no application and starts no thread: it only forks.
    if (hasArgument(argc, argv, "--inspect-worker"))
        InspectCommand::serve(makeApplication);
    if (hasArgument(argc, argv, "--validate-worker"))
        PluginValidator::serve(makeApplication);

    const std::unique_ptr<QCoreApplication> app = needsGui(argc, argv)
                                                      ? std::make_unique<QApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    const LumoPluginHost::PlatformScreens screens;
    PlatformStart::finish();
    QCoreApplication::setApplicationName(QStringLiteral(LUMO_HOST_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMO_HOST_VERSION));

    const HostOptions options = HostOptions::parse(QCoreApplication::arguments());
    if (options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("lumo.host.debug=true\nlumo.pluginhost.debug=true"));
    // The host's own texts in the language of --lang, built into the program.
    QTranslator translator;
    if (options.command == HostOptions::Command::Inspect
        && translator.load(QLocale(options.locale), QStringLiteral("lumo-host"), QStringLiteral("_"),
                           QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(&translator);
    switch (options.command) {
    case HostOptions::Command::Usage:
        return HostOptions::printUsageError(options.usageError);
    case HostOptions::Command::Information:
        HostOptions::showInformation(QCoreApplication::arguments());
    case HostOptions::Command::ListChecks: {
        ReportOutput out;
        if (options.roff)
            out.write(CheckListWriter::roff());
        else
            out.write(options.json ? CheckListWriter::json() : CheckListWriter::text().toUtf8());
        QTextStream(stderr) << out.problem();
        return out.ok() ? AllSucceeded : SomeFailed;
    }
    case HostOptions::Command::InspectWorker:
    case HostOptions::Command::ValidateWorker:
    case HostOptions::Command::Validate:
    case HostOptions::Command::Inspect:
        break;
    }
    // Nothing that a plug-in starts outlives the host.
    LumoPluginHost::ChildEngine::adoptDescendants();
    if (options.command == HostOptions::Command::Validate)
        return ValidateCommand(options).run();
    const int status = InspectCommand(options).run();
    // Out of process no plug-in ran here, no page was drawn, and all is written: the
    // application's teardown, which loads the font database only to free it, is not paid.
    if (!options.inProcess && options.screenshot.isEmpty() && !options.show) {
        std::fflush(nullptr);
        std::exit(status);
    }
    return status;
}
