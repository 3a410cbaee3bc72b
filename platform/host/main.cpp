// lumo-host: loads client-UI plug-ins as the suite's desktop client does, prints what
// each offers, and draws the home page with their entries.

#include "home_page_renderer.h"
#include "plugin_inspector.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QScrollArea>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

// The process's exit status. UsageError is returned before any plug-in is loaded; SomeFailed
// covers a failed plug-in as well as a screenshot that could not be written.
enum ExitCode { AllSucceeded = 0, SomeFailed = 1, UsageError = 2 };

// Looks through the raw arguments because the answer is needed before QApplication exists, and the
// option parser runs only after that. The argument must be exactly "--show".
bool wantsWindow(int argc, char **argv)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--show") == 0)
            return true;
    }
    return false;
}

// Needs the application object, since applicationDirPath() depends on it. cleanPath() folds the
// ".." parts: "../plugins" beside /opt/app/bin gives /opt/app/plugins.
QString fromExecutable(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QString::fromUtf8(relative));
}

// A directory stands for the plug-in files in it.
QStringList expand(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            // A path that does not exist is also no folder, so it is passed on and inspect()
            // reports it by name.
            files << path;
            continue;
        }
        const QDir dir(path);
        // Sorting by name keeps the order of reports and tiles the same from run to run.
        // Subfolders are not entered, and isLibrary() judges by the file name alone, not by the
        // content.
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (QLibrary::isLibrary(name))
                files << dir.filePath(name);
        }
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    // Without --show the host draws off screen and needs no display.
    const bool show = wantsWindow(argc, argv);
    // QApplication picks its platform in its constructor, so the variable must be set before that.
    // A value the user has set is left alone.
    if (!show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without this test QApplication would abort the process when it finds no display. A platform
    // chosen through QT_QPA_PLATFORM skips the test, as it may need neither variable.
    if (show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("lumo-host: --show needs a display (DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        return UsageError;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumo-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMO_HOST_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads client-UI plug-ins as the suite's desktop client does: reads each one's metadata, "
        "loads it, hands it the host's resource managers, builds its UI and prints its "
        "home-page entry."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("plugins"),
                                 QStringLiteral("Plug-in files or folders of them (default: %1).")
                                     .arg(fromExecutable(LUMO_HOST_PLUGIN_DIR)),
                                 QStringLiteral("[PLUGIN_FILE_OR_DIR ...]"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print one JSON document."));
    const QCommandLineOption langOption(QStringLiteral("lang"),
                                        QStringLiteral("Install the plug-ins' translations for LOCALE."),
                                        QStringLiteral("LOCALE"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Draw the home page into FILE.png."),
                                              QStringLiteral("FILE.png"));
    // main() acts on wantsWindow()'s answer; the option is registered so that the parser accepts
    // it and lists it in the help.
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("Show the home page in a window."));
    const QCommandLineOption skinOption(QStringLiteral("skin-root"),
                                        QStringLiteral("Resolve skin paths against DIR (default: %1).")
                                            .arg(fromExecutable(LUMO_HOST_SKIN_ROOT)),
                                        QStringLiteral("DIR"));
    parser.addOptions({jsonOption, langOption, screenshotOption, showOption, skinOption});
    // process() ends the program by itself for --help, --version and an unknown option.
    parser.process(app);

    QStringList paths = parser.positionalArguments();
    if (paths.isEmpty())
        paths << fromExecutable(LUMO_HOST_PLUGIN_DIR);
    const QStringList files = expand(paths);
    QTextStream err(stderr);
    if (files.isEmpty()) {
        err << "lumo-host: no plug-in files in " << paths.join(", ") << "\n";
        return UsageError;
    }

    const QString skinRoot = parser.isSet(skinOption) ? parser.value(skinOption)
                                                      : fromExecutable(LUMO_HOST_SKIN_ROOT);
    // Without --lang the locale is empty, and the inspector then installs no translators.
    const LumoHost::PluginInspector inspector(skinRoot, parser.value(langOption));

    bool allSucceeded = true;
    QJsonArray reports;
    QVector<LumoHost::HomePageTile> tiles;
    QTextStream out(stdout);
    // One failing plug-in does not stop the loop. Errors go to stderr, so stdout carries just the
    // reports and remains valid JSON with --json. A failed plug-in still gets its report but no
    // tile on the page.
    for (const QString &file : files) {
        const LumoHost::PluginReport report = inspector.inspect(file);
        allSucceeded = allSucceeded && report.ok;
        if (!report.ok)
            err << "lumo-host: " << report.file << ": " << report.error << "\n";
        if (report.ok)
            tiles.append({report.title, report.description, report.resolvedImage1});
        if (parser.isSet(jsonOption))
            reports.append(report.toJson());
        else
            out << report.toText() << "\n";
    }

    // The JSON reports are gathered in the loop and written here at once, because the output has
    // to be a single document; the text reports are already out.
    if (parser.isSet(jsonOption)) {
        const QJsonObject document{{"host", QJsonObject{{"name", "lumo-host"},
                                                       {"version", LUMO_HOST_VERSION},
                                                       {"qtVersion", qVersion()},
                                                       {"skinRoot", QDir::cleanPath(QFileInfo(skinRoot).absoluteFilePath())}}},
                                   {"plugins", reports},
                                   {"ok", allSucceeded}};
        out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    }
    // Flushed before the window's event loop blocks, so that the reports can be read while the
    // window is open.
    out.flush();

    const QImage page = LumoHost::HomePageRenderer::render(tiles);
    if (parser.isSet(screenshotOption)) {
        const QString target = parser.value(screenshotOption);
        // The format is given explicitly, so the file is a PNG whatever its suffix. A failure ends
        // the program here, before a window is shown.
        if (!page.save(target, "PNG")) {
            err << "lumo-host: cannot write the screenshot " << target << "\n";
            return SomeFailed;
        }
    }
    if (show) {
        QScrollArea window;
        auto *label = new QLabel;
        label->setPixmap(QPixmap::fromImage(page));
        // The scroll area takes ownership of the label and deletes it when window goes out of
        // scope.
        window.setWidget(label);
        window.setWindowTitle(QStringLiteral("lumo-host: home page"));
        window.resize(page.size() + QSize(4, 4));
        window.show();
        app.exec();
    }
    // The event loop's own result is not used: closing the window leaves the exit status to the
    // plug-ins.
    return allSucceeded ? AllSucceeded : SomeFailed;
}
