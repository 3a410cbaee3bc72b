// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host-example: a host built on the installed SDK alone. It finds client-UI
// plug-ins, tries each out of process first (PluginScanner: a process of its own for each
// file, so that a plug-in that crashes or hangs takes only that down), then loads those that
// passed, hands each this host's managers, shows its home-page entry, and releases and
// unloads it.
// Usage: lumo-host-example [--lang LOCALE] [--skin-root DIR] [PLUGIN_FILE_OR_DIR ...]

#include "host_managers.h"

#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginHost/entry_values.h>
#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginHost/plugin_discovery.h>
#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/platform_start.h>
#include <LumoPluginHost/plugin_loader.h>
#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/plugin_translations.h>
#include <LumoPluginHost/result.h>
#include <LumoPluginHost/skin_resolver.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

using LumoPluginHost::EntryValues;
using LumoPluginHost::Result;

namespace {

// The managers outlive every plug-in that holds them: the plug-ins keep them until Release.
struct Managers
{
    HostExample::MainManager main;
    HostExample::DeviceFunctionManager deviceFunctions;
};

// A plug-in's texts are its own: on a terminal, their control characters are shown, not obeyed.
QString printable(QString text)
{
    for (QChar &character : text) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('?');
    }
    return text;
}

// Hosts the plug-in at path from check to unload, filling entry; the outcome.
Result host(const QString &path, const QLocale &locale, Managers &managers, EntryValues &entry)
{
    // What the file is, read without running any of its code.
    const LumoPluginHost::PluginFile file(path);
    if (const Result loadable = file.loadability(); !loadable)
        return loadable;

    // Before the entry is read: plug-ins translate their texts on every call.
    LumoPluginHost::PluginTranslations translations;
    translations.install(path, { file.key() }, locale);

    // Loads with every symbol resolved, makes the plug-in object and converts it.
    LumoPluginHost::PluginLoader loader(path);
    if (const Result loaded = loader.load(); !loaded)
        return loaded;

    // The managers, the UI object, its widget, the entry, and Release whatever came before.
    const LumoPluginHost::HostSequence::Outcome outcome
        = LumoPluginHost::HostSequence({ &managers.main, &managers.deviceFunctions }).run(loader.api());
    loader.unload();
    if (!outcome)
        return Result::failure(outcome.reason(), QStringLiteral("%1 (in %2)").arg(outcome.message(), outcome.step));
    // The values are the host's copies, still readable once the plug-in is unloaded.
    entry = outcome.entry;
    return Result();
}

} // namespace

int main(int argc, char *argv[])
{
    // Icons need a GUI application, but no display: this host draws off screen.
    LumoPluginHost::PlatformStart::prepare(argc, argv, LumoPluginHost::PlatformStart::Windows::Never);
    // Made before the fork server, which hands each scan's process a copy.
    Managers managers;
    // The scan's fork server: before any application exists, each file's process builds its
    // own and runs the host's whole sequence on its file, as it will run here.
    if (argc > 1 && std::strcmp(argv[1], "--scan-worker") == 0)
        LumoPluginHost::PluginScanner::serveWorker(
            [&argc, argv] { return std::make_unique<QGuiApplication>(argc, argv); },
            { &managers.main, &managers.deviceFunctions });
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the home-page entry of each client-UI plug-in."));
    parser.addHelpOption();
    parser.addOption(
        { QStringLiteral("lang"), QStringLiteral("Translates the entries for LOCALE."), QStringLiteral("LOCALE") });
    parser.addOption({ QStringLiteral("skin-root"), QStringLiteral("Resolves image paths against DIR."),
                       QStringLiteral("DIR"), QStringLiteral(EXAMPLE_SKIN_DIR) });
    parser.addPositionalArgument(QStringLiteral("plugins"), QStringLiteral("Plug-in files or folders."),
                                 QStringLiteral("[PLUGIN_FILE_OR_DIR...]"));
    parser.process(app);

    // The folders named, or those every host of the suite searches (LUMO_PLUGIN_PATH first).
    QStringList paths = parser.positionalArguments();
    const bool searchDefault = paths.isEmpty();
    if (searchDefault)
        paths = LumoPluginHost::PluginDiscovery::searchFolders(QStringLiteral(EXAMPLE_PLUGIN_DIR),
                                                               QStringLiteral(EXAMPLE_PLUGIN_INSTALL_DIR));
    const LumoPluginHost::FoundPlugins found = LumoPluginHost::PluginDiscovery::find(paths, searchDefault);

    const QString lang = parser.value(QStringLiteral("lang"));
    const QLocale locale = lang.isEmpty() ? QLocale() : QLocale(lang);
    const LumoPluginHost::SkinResolver skin(parser.values(QStringLiteral("skin-root"))
                                            + LumoPluginHost::SkinResolver::searchRoots());
    QTextStream out(stdout);
    QTextStream err(stderr);

    bool failed = false;
    auto fail = [&](const QString &what, const Result &why) {
        err << what << ": " << why.reasonKey() << ": " << why.message() << "\n";
        err.flush();
        failed = true;
    };
    for (const LumoPluginHost::FolderProblem &problem : found.problems)
        fail(problem.folder, problem.problem);

    // Each file out of process first: only those that passed are loaded here.
    LumoPluginHost::PluginScanner scanner(QCoreApplication::applicationFilePath(), { QStringLiteral("--scan-worker") });
    const QVector<LumoPluginHost::ScanVerdict> verdicts = scanner.scan(found.files);
    for (int index = 0; index < found.files.size(); ++index) {
        const QString &path = found.files.at(index);
        if (!verdicts.at(index).result) {
            fail(path, verdicts.at(index).result);
            continue;
        }
        EntryValues entry;
        const Result result = host(path, locale, managers, entry);
        if (!result) {
            fail(path, result);
            continue;
        }
        const QString image = skin.resolve(entry.imagePath1);
        out << path << "\n"
            << "  Title:       " << printable(entry.title) << "\n"
            << "  Description: " << printable(entry.description) << "\n"
            << "  Image:       " << printable(entry.imagePath1) << "\n"
            << "  In the skin: " << (image.isEmpty() ? QStringLiteral("no") : image) << "\n";
        out.flush();
    }
    if (found.files.isEmpty() && found.problems.isEmpty())
        err << "no plug-in found in " << paths.join(QStringLiteral(", ")) << "\n";
    return failed ? 1 : 0;
}
