// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host: loads client-UI plug-ins as the suite's desktop client does, prints what
// each offers, and draws the home page with their entries. Each plug-in file is
// inspected in a child process of its own, so that no plug-in can take the report down.

#include "child_process.h"
#include "home_page_renderer.h"
#include "isolated_inspector.h"
#include "logging.h"
#include "plugin_inspector.h"
#include "plugin_validator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QSaveFile>
#include <QScrollArea>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode { AllSucceeded = 0, SomeFailed = 1, UsageError = 2 };

constexpr int DefaultTimeoutSeconds = 20;

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], wanted) == 0)
            return true;
    }
    return false;
}

// Qt ends the process (qFatal) when its platform cannot start: no display, an unknown
// -platform. Until the application stands, keep Qt's platform messages and, if it gives
// up, say in one line what went wrong and exit as a usage error.
bool startingPlatform = true;
QString platformProblem;
QtMessageHandler qtHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (startingPlatform && type == QtFatalMsg) {
        QString cause = platformProblem.isEmpty() ? message : platformProblem;
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            cause += QStringLiteral(" (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        std::fprintf(stderr, LUMO_HOST_NAME ": cannot start the window system: %s\n", cause.trimmed().toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(UsageError);
    }
    if (startingPlatform && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        if (platformProblem.isEmpty())
            platformProblem = message;
        return;
    }
    qtHandler(type, context, message);
}

// Qt warns on every start when XDG_RUNTIME_DIR is unset (as for root); give it the
// private folder it would fall back to, made the way it expects.
void provideRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(uint(getuid()));
    mkdir(dir.constData(), 0700);
    struct stat status;
    if (stat(dir.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid()
        && (status.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", dir);
}

QString fromExecutable(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QString::fromUtf8(relative));
}

// The files to inspect: each file given, and the plug-in files in each folder given,
// each once however it was named. A folder that cannot be read is a failed report.
QStringList expand(const QStringList &paths, QVector<LumoHost::PluginReport> &folderErrors)
{
    QStringList files;
    QSet<QString> seen;
    auto add = [&](const QString &file) {
        const QFileInfo info(file);
        const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (!seen.contains(key)) {
            seen.insert(key);
            files << file;
        }
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            add(path);
            continue;
        }
        if (!info.isReadable() || !info.isExecutable()) {
            LumoHost::PluginReport report;
            report.file = info.absoluteFilePath();
            report.fail(LumoHost::Reason::Unreadable, QStringLiteral("cannot read the folder: permission denied"));
            folderErrors << report;
            continue;
        }
        const QDir dir(path);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (QLibrary::isLibrary(name))
                add(dir.filePath(name));
        }
    }
    return files;
}

// The locale of the plug-ins' texts: --lang, else the system's, as Qt applications do.
// "C" and English need no translation, the source texts being English.
bool needsTranslation(const QString &locale)
{
    return !locale.isEmpty() && locale != QLatin1String("C") && QLocale(locale).language() != QLocale::English;
}

int usageError(const QString &message)
{
    QTextStream(stderr) << LUMO_HOST_NAME ": " << message << "\nTry '" LUMO_HOST_NAME " --help' for more information.\n";
    return UsageError;
}

// Writes the page to file in the format that its suffix names; an error text, empty on
// success. A regular file is replaced whole or not at all; a link is written through,
// and a device or pipe (which cannot be replaced) is written to directly.
QString savePage(const QImage &page, const QString &file, const QByteArray &format)
{
    const QFileInfo info(file);
    const QString target = info.isSymLink() ? info.symLinkTarget() : file;
    struct stat status;
    if (stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        QImageWriter writer(&out, format);
        if (!writer.write(page))
            return writer.errorString();
        if (!out.flush() || out.error() != QFileDevice::NoError)
            return out.errorString();
        out.close();
        return out.error() == QFileDevice::NoError ? QString() : out.errorString();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QImageWriter writer(&out, format);
    if (!writer.write(page)) {
        out.cancelWriting();
        return writer.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    const bool child = hasArgument(argc, argv, "--inspect-child") || hasArgument(argc, argv, "--validate-check");
    const bool show = !child && hasArgument(argc, argv, "--show");
    // Without --show the host draws off screen and needs no display.
    if (!show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    provideRuntimeDir();
    qtHandler = qInstallMessageHandler(messageHandler);

    QApplication app(argc, argv);
    startingPlatform = false;
    QCoreApplication::setApplicationName(QStringLiteral(LUMO_HOST_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMO_HOST_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads client-UI plug-ins as the suite's desktop client does: reads each one's metadata, "
        "loads it, hands it the host's resource managers, builds its UI and prints its "
        "home-page entry. Each plug-in is inspected in a process of its own. Exit status: 0 when "
        "every plug-in was reported fine, 1 when any failed, 2 for a usage error."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("plugins"),
                                 QStringLiteral("Plug-in files or folders of them (default: %1).")
                                     .arg(fromExecutable(LUMO_HOST_PLUGIN_DIR)),
                                 QStringLiteral("[PLUGIN_FILE_OR_DIR ...]"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print one JSON document."));
    const QCommandLineOption langOption(
        QStringLiteral("lang"), QStringLiteral("Install the plug-ins' translations for LOCALE (default: the system's)."),
        QStringLiteral("LOCALE"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Draw the home page into FILE, in the image format that its suffix names."),
        QStringLiteral("FILE"));
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("Show the home page in a window."));
    const QCommandLineOption quitAfterOption(
        QStringLiteral("quit-after"), QStringLiteral("With --show, close the window after MS milliseconds (for tests)."),
        QStringLiteral("MS"));
    const QCommandLineOption skinOption(QStringLiteral("skin-root"),
                                        QStringLiteral("Resolve skin paths against DIR (default: %1).")
                                            .arg(fromExecutable(LUMO_HOST_SKIN_ROOT)),
                                        QStringLiteral("DIR"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Give up on a plug-in after SECONDS (default: %1).").arg(DefaultTimeoutSeconds),
        QStringLiteral("SECONDS"));
    const QCommandLineOption inProcessOption(
        QStringLiteral("in-process"),
        QStringLiteral("Inspect every plug-in in this process (for debugging: a plug-in that crashes ends the run)."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print the host's diagnostics (category lumo.host)."));
    const QCommandLineOption validateOption(
        QStringLiteral("validate"),
        QStringLiteral("Check that each plug-in keeps the contract, instead of showing it; see --level."));
    const QCommandLineOption levelOption(
        QStringLiteral("level"),
        QStringLiteral("With --validate, the strictness LEVEL: 1 (default) the file, the object and the "
                       "lifecycle; 2 also hostile hosts; 3 also resources and translations."),
        QStringLiteral("LEVEL"));
    QCommandLineOption childOption(QStringLiteral("inspect-child"), QStringLiteral("Inspect one file for the parent."));
    childOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption checkOption(QStringLiteral("validate-check"), QStringLiteral("Run one check for the parent."),
                                   QStringLiteral("CHECK"));
    checkOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({jsonOption, langOption, screenshotOption, showOption, quitAfterOption, skinOption,
                       timeoutOption, inProcessOption, verboseOption, validateOption, levelOption, childOption,
                       checkOption});

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(AllSucceeded);
    if (parser.isSet(versionOption))
        parser.showVersion();
    if (parser.isSet(verboseOption))
        QLoggingCategory::setFilterRules(QStringLiteral("lumo.host.debug=true"));

    const QString skinRoot = parser.isSet(skinOption) ? parser.value(skinOption)
                                                      : fromExecutable(LUMO_HOST_SKIN_ROOT);
    const QString locale = parser.isSet(langOption) ? parser.value(langOption) : QLocale::system().name();
    const QString translationLocale = needsTranslation(locale) ? locale : QString();

    if (child) {
        // The protocol goes to the parent on a descriptor of its own, far from the usual
        // numbers and closed in whatever the plug-in runs, each line behind the parent's
        // token; what the plug-in writes to its standard output goes to standard error.
        const QByteArray token = LumoHost::ChildProcess::takeToken();
        const int protocol = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 512);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        auto send = [protocol, &token](const QByteArray &unsigned_line) {
            const QByteArray line = token + ' ' + unsigned_line;
            for (qsizetype sent = 0; sent < line.size();) {
                const ssize_t written = write(protocol, line.constData() + sent, size_t(line.size() - sent));
                if (written <= 0)
                    return;
                sent += written;
            }
        };
        const QStringList files = parser.positionalArguments();
        if (files.size() != 1)
            return usageError(QStringLiteral("a child takes one file"));
        if (parser.isSet(checkOption)) {
            send(LumoHost::PluginValidator::resultLine(
                LumoHost::PluginValidator::runCheck(parser.value(checkOption), files.first())));
            // The verdict is out: what the plug-in leaves at exit is for the resource
            // checks to judge, not for this process's exit-time clean-ups (a leak checker's
            // report, a plug-in's static destructors).
            std::fflush(nullptr);
            _exit(AllSucceeded);
        }
        const LumoHost::PluginInspector inspector(skinRoot, translationLocale, [&](const char *step) {
            send(LumoHost::IsolatedInspector::stepLine(step));
        });
        send(LumoHost::IsolatedInspector::reportLine(inspector.inspect(files.first())));
        return AllSucceeded;
    }

    if (show) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return usageError(QStringLiteral("--show needs a platform with windows, and '%1' has none").arg(platform));
    } else if (parser.isSet(quitAfterOption)) {
        return usageError(QStringLiteral("--quit-after goes with --show"));
    }
    int quitAfter = -1;
    if (parser.isSet(quitAfterOption)) {
        bool number = false;
        quitAfter = parser.value(quitAfterOption).toInt(&number);
        if (!number || quitAfter < 0)
            return usageError(QStringLiteral("--quit-after wants milliseconds, not '%1'").arg(parser.value(quitAfterOption)));
    }
    int timeoutSeconds = DefaultTimeoutSeconds;
    if (parser.isSet(timeoutOption)) {
        bool number = false;
        timeoutSeconds = parser.value(timeoutOption).toInt(&number);
        if (!number || timeoutSeconds <= 0 || timeoutSeconds > 86400)
            return usageError(QStringLiteral("--timeout wants a number of seconds up to a day, not '%1'").arg(parser.value(timeoutOption)));
    }
    QByteArray imageFormat;
    if (parser.isSet(screenshotOption)) {
        const QString target = parser.value(screenshotOption);
        imageFormat = QFileInfo(target).suffix().toLower().toLatin1();
        if (!QImageWriter::supportedImageFormats().contains(imageFormat)) {
            QStringList formats;
            for (const QByteArray &format : QImageWriter::supportedImageFormats())
                formats << QString::fromLatin1(format);
            return usageError(QStringLiteral("cannot write %1: no image format for its suffix (supported: %2)")
                                  .arg(target, formats.join(QStringLiteral(", "))));
        }
    }

    int level = 1;
    if (parser.isSet(levelOption)) {
        bool number = false;
        level = parser.value(levelOption).toInt(&number);
        if (!number || level < 1 || level > LumoHost::PluginValidator::StrictestLevel)
            return usageError(QStringLiteral("--level is 1, 2 or %1, not '%2'")
                                  .arg(LumoHost::PluginValidator::StrictestLevel)
                                  .arg(parser.value(levelOption)));
        if (!parser.isSet(validateOption))
            return usageError(QStringLiteral("--level goes with --validate"));
    }
    if (parser.isSet(validateOption)) {
        for (const QCommandLineOption *other : {&screenshotOption, &showOption, &inProcessOption, &langOption, &skinOption}) {
            if (parser.isSet(*other))
                return usageError(QStringLiteral("--%1 does not go with --validate").arg(other->names().first()));
        }
    }

    QStringList paths = parser.positionalArguments();
    if (paths.isEmpty())
        paths << fromExecutable(LUMO_HOST_PLUGIN_DIR);
    QVector<LumoHost::PluginReport> reports;
    const QStringList files = expand(paths, reports);
    QTextStream err(stderr);
    if (files.isEmpty() && reports.isEmpty()) {
        err << LUMO_HOST_NAME ": no plug-in files in " << paths.join(", ") << "\n";
        return UsageError;
    }

    if (parser.isSet(validateOption)) {
        const LumoHost::PluginValidator validator(QCoreApplication::applicationFilePath(), timeoutSeconds * 1000);
        QTextStream out(stdout);
        QJsonArray json;
        bool allPassed = reports.isEmpty();
        for (const LumoHost::PluginReport &unreadable : qAsConst(reports)) {
            err << LUMO_HOST_NAME ": " << LumoHost::escapeControls(unreadable.file) << ": " << unreadable.error << "\n";
            json.append(QJsonObject{{"file", unreadable.file}, {"passed", false}, {"reason", unreadable.reason},
                                    {"error", unreadable.error}, {"checks", QJsonArray()}});
        }
        for (const QString &file : files) {
            // A file that is not there or cannot be read has nothing to check.
            const QFileInfo info(file);
            if (!info.isFile() || !info.isReadable()) {
                const QString error = !info.exists() ? QStringLiteral("no such file or directory")
                                      : !info.isFile() ? QStringLiteral("not a file")
                                                       : QStringLiteral("cannot read the file: permission denied");
                err << LUMO_HOST_NAME ": " << LumoHost::escapeControls(info.absoluteFilePath()) << ": " << error << "\n";
                json.append(QJsonObject{{"file", info.absoluteFilePath()}, {"passed", false},
                                        {"reason", !info.exists() ? "missing" : !info.isFile() ? "not-a-file" : "unreadable"},
                                        {"error", error}, {"checks", QJsonArray()}});
                allPassed = false;
                continue;
            }
            const QVector<LumoHost::CheckResult> results = validator.validate(file, level);
            int passed = 0;
            QJsonArray checks;
            const QString path = LumoHost::escapeControls(QFileInfo(file).absoluteFilePath());
            if (!parser.isSet(jsonOption))
                out << "Plug-in " << path << " (level " << level << ")\n";
            for (const LumoHost::CheckResult &result : results) {
                passed += result.passed ? 1 : 0;
                checks.append(result.toJson());
                if (!parser.isSet(jsonOption))
                    out << "  " << (result.passed ? "PASS" : "FAIL") << "  " << result.name.leftJustified(28) << " "
                        << LumoHost::escapeControls(result.reason) << "\n";
            }
            const bool ok = passed == results.size();
            allPassed = allPassed && ok;
            if (!ok)
                err << LUMO_HOST_NAME ": " << path << ": " << results.size() - passed << " of " << results.size()
                    << " checks failed\n";
            if (parser.isSet(jsonOption))
                json.append(QJsonObject{{"file", QFileInfo(file).absoluteFilePath()}, {"passed", ok}, {"checks", checks}});
            else
                out << "  " << passed << " of " << results.size() << " checks passed\n\n";
        }
        if (parser.isSet(jsonOption))
            out << QJsonDocument(QJsonObject{{"validator", QJsonObject{{"level", level}}},
                                             {"plugins", json},
                                             {"ok", allPassed}})
                       .toJson(QJsonDocument::Indented);
        return allPassed ? AllSucceeded : SomeFailed;
    }

    QStringList childArguments{QStringLiteral("--skin-root"), skinRoot, QStringLiteral("--lang"), locale};
    if (parser.isSet(verboseOption))
        childArguments << QStringLiteral("--verbose");
    const LumoHost::IsolatedInspector isolated(QCoreApplication::applicationFilePath(), childArguments,
                                               timeoutSeconds * 1000);
    const LumoHost::PluginInspector inProcess(skinRoot, translationLocale);
    for (const QString &file : files) {
        qCDebug(lcHost, "inspecting %s %s", qPrintable(file),
                parser.isSet(inProcessOption) ? "in this process" : "in a child process");
        reports << (parser.isSet(inProcessOption) ? inProcess.inspect(file) : isolated.inspect(file));
    }

    bool allSucceeded = true;
    QJsonArray json;
    QVector<LumoHost::HomePageTile> tiles;
    QTextStream out(stdout);
    for (const LumoHost::PluginReport &report : qAsConst(reports)) {
        allSucceeded = allSucceeded && report.ok;
        if (!report.ok)
            err << LUMO_HOST_NAME ": " << LumoHost::escapeControls(report.file) << ": "
                << LumoHost::escapeControls(report.error) << "\n";
        if (report.ok && !translationLocale.isEmpty() && report.translation.isEmpty())
            err << LUMO_HOST_NAME ": " << LumoHost::escapeControls(report.file) << ": no translation for " << locale
                << ", showing the source texts\n";
        if (report.ok)
            tiles.append({report.title, report.description, report.resolvedImage1});
        if (parser.isSet(jsonOption))
            json.append(report.toJson());
        else
            out << report.toText() << "\n";
    }

    if (parser.isSet(jsonOption)) {
        const QJsonObject document{{"host", QJsonObject{{"name", LUMO_HOST_NAME},
                                                       {"version", LUMO_HOST_VERSION},
                                                       {"qtVersion", qVersion()},
                                                       {"skinRoot", QDir::cleanPath(QFileInfo(skinRoot).absoluteFilePath())}}},
                                   {"plugins", json},
                                   {"ok", allSucceeded}};
        out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    }
    out.flush();
    err.flush();

    if (!parser.isSet(screenshotOption) && !show)
        return allSucceeded ? AllSucceeded : SomeFailed;

    const QImage page = LumoHost::HomePageRenderer::render(tiles);
    if (parser.isSet(screenshotOption)) {
        const QString target = parser.value(screenshotOption);
        const QString failure = savePage(page, target, imageFormat);
        if (!failure.isEmpty()) {
            err << LUMO_HOST_NAME ": cannot write the screenshot " << target << ": " << failure << "\n";
            return SomeFailed;
        }
    }
    if (show) {
        QScrollArea window;
        auto *label = new QLabel;
        label->setPixmap(QPixmap::fromImage(page));
        window.setWidget(label);
        window.setWindowTitle(QStringLiteral(LUMO_HOST_NAME ": home page"));
        window.resize(page.size() + QSize(4, 4));
        window.show();
        if (quitAfter >= 0)
            QTimer::singleShot(quitAfter, &window, &QWidget::close);
        app.exec();
    }
    return allSucceeded ? AllSucceeded : SomeFailed;
}
