// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "inspect_command.h"

#include "home_page_renderer.h"
#include "json_report_writer.h"
#include "logging.h"
#include "plugin_inspector.h"
#include "plugin_search.h"
#include "report_output.h"
#include "spilled_text.h"
#include "stand_in_names.h"
#include "text_report_writer.h"

#include <child_engine_p.h>
#include <file_name_p.h>

#include <LumoPluginHost/crash_journal.h>
#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_cache.h>
#include <scan_outcome_p.h>

#include <QApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoHost {

using LumoPluginHost::FileName;
using LumoPluginHost::Reason;
using LumoPluginHost::ScanVerdict;

namespace {

// The locale of the plug-ins' texts: "C" and English need no translation, the source texts
// being English.
bool needsTranslation(const QString &locale)
{
    return !locale.isEmpty() && locale != QLatin1String("C") && QLocale(locale).language() != QLocale::English;
}

// The error of a write to out, whose buffer a full disk fails only when it is flushed;
// empty when all went out.
QString writeError(QFileDevice &out)
{
    if (out.error() == QFileDevice::NoError)
        out.flush();
    return out.error() == QFileDevice::NoError ? QString() : out.errorString();
}

// Writes the page to file in format; an error text, empty on success. A regular file is
// replaced whole or not at all; a link is written through, and a device or pipe (which
// cannot be replaced) is written to directly.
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
        const bool drawn = writer.write(page);
        if (const QString failed = writeError(out); !failed.isEmpty())
            return failed;
        if (!drawn)
            return writer.errorString();
        out.close();
        return out.error() == QFileDevice::NoError ? QString() : out.errorString();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QImageWriter writer(&out, format);
    const bool drawn = writer.write(page);
    // commit() answers true after a failed flush: the write is checked first, and a failed
    // one leaves the old file as it was.
    QString failed = writeError(out);
    if (failed.isEmpty() && !drawn)
        failed = writer.errorString();
    if (!failed.isEmpty()) {
        out.cancelWriting();
        return failed;
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

// Whether file is a regular file that does not begin as an ELF file: it holds no code that
// could run, so the host's own inspector refuses it (its loader reads it and loads
// nothing) rather than a child forked for it, which for a folder of many such files is most
// of the run. Anything else, or whatever cannot be told here, goes to a child.
bool surelyNoElf(const QString &file)
{
    const QByteArray name = FileName::encode(file);
    struct stat status;
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Not blocking: a FIFO put in its place since the stat opens and reads as empty.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char magic[4] = {};
    const ssize_t size = ::read(descriptor, magic, sizeof magic);
    ::close(descriptor);
    return size >= 0 && (size < ssize_t(sizeof magic) || std::memcmp(magic, "\x7f" "ELF", sizeof magic) != 0);
}

} // namespace

InspectCommand::InspectCommand(const HostOptions &options)
    : m_options(options)
    , m_translationLocale(needsTranslation(options.locale) ? options.locale : QString())
{
}

void InspectCommand::serve(const LumoPluginHost::PluginScanner::MakeApplication &makeApplication)
{
    LumoPluginHost::PluginScanner::serveWorker(
        makeApplication, [](const QString &file, const LumoPluginHost::StepObserver &onStep, QByteArray *out) {
            // The parent named the options on the server's command line, which is the child's.
            const HostOptions options = HostOptions::parse(QCoreApplication::arguments());
            if (options.verbose)
                QLoggingCategory::setFilterRules(QStringLiteral("lumo.host.debug=true\nlumo.pluginhost.debug=true"));
            const InspectCommand command(options);
            const PluginInspector inspector(options.skinRoots, command.m_translationLocale, onStep);
            const PluginReport report = inspector.inspect(file);
            *out = QJsonDocument(JsonReportWriter::inspection(report)).toJson(QJsonDocument::Compact);
            return report.ok ? LumoPluginHost::Result() : LumoPluginHost::Result::failure(report.reason, report.error);
        });
}

PluginReport InspectCommand::reportOf(const ScanVerdict &verdict) const
{
    PluginReport report;
    report.file = QFileInfo(verdict.file).absoluteFilePath();
    if (verdict.ending != ScanVerdict::Ending::Reported) {
        // How the child ended, worded by the library; the metadata is the file's, read
        // without running any of its code.
        PluginInspector::readMetaData(LumoPluginHost::PluginFile(verdict.file), report);
        report.fail(verdict.result);
        return report;
    }
    const QJsonDocument document = QJsonDocument::fromJson(verdict.report);
    if (!document.isObject() || !JsonReportWriter::readInspection(document.object(), report.file, &report)) {
        report = PluginReport();
        report.file = QFileInfo(verdict.file).absoluteFilePath();
        PluginInspector::readMetaData(LumoPluginHost::PluginFile(verdict.file), report);
        LumoPluginHost::ChildProtocol::Outcome unreadable;
        unreadable.kind = LumoPluginHost::ChildProtocol::Kind::BadOutput;
        unreadable.problem = QStringLiteral("a report that is not an inspection's");
        unreadable.step = verdict.step;
        report.fail(LumoPluginHost::ScanOutcome::failure(unreadable, m_options.timeoutSeconds * 1000,
                                                         m_options.memoryLimitMb));
    }
    return report;
}

void InspectCommand::inspectOutOfProcess(const QStringList &files, const Reported &reported,
                                         QString *cacheProblem) const
{
    QStringList arguments{QStringLiteral("--lang"), m_options.locale};
    for (const QString &root : m_options.skinRoots)
        arguments << QStringLiteral("--skin-root") << root;
    if (m_options.verbose)
        arguments << QStringLiteral("--verbose");
    arguments << QStringLiteral("--inspect-worker");
    LumoPluginHost::PluginScanner scanner(QCoreApplication::applicationFilePath(), arguments);
    if (m_options.jobs > 0)
        scanner.setJobs(m_options.jobs);
    scanner.setTimeout(m_options.timeoutSeconds * 1000);
    scanner.setMemoryLimit(qint64(m_options.memoryLimitMb) << 20);
    scanner.setKeepErrors(lcHost().isDebugEnabled());
    scanner.setSandbox(m_options.sandbox);
    scanner.setReadable(m_options.skinRoots);
    qCDebug(lcHost, "sandbox: %s", qPrintable(scanner.protections()));

    // A report holds only while what made it is the same: this host, its Qt, its options, the
    // environment that shapes loading and the protections in force.
    const QByteArray context = QStringLiteral(LUMO_HOST_NAME " %1 Qt %2\n%3\n%4\n%5\n%6\n")
                                   .arg(QStringLiteral(LUMO_HOST_VERSION), QString::fromLatin1(qVersion()),
                                        m_options.skinRoots.join(QLatin1Char('\n')),
                                        m_translationLocale, QString::number(m_options.timeoutSeconds),
                                        QString::number(m_options.memoryLimitMb))
                                   .toUtf8()
                               + scanner.cacheContext();
    LumoPluginHost::ScanCache cache(m_options.cache, context);
    if (!m_options.cache.isEmpty()) {
        QString ignored;
        if (!cache.load(&ignored))
            QTextStream(stderr) << LUMO_HOST_NAME ": ignoring the cache " << TextReportWriter::escape(m_options.cache)
                                << ": " << ignored << ", making it anew\n";
        scanner.setCache(&cache);
    }

    scanner.scan(files, [&](int index, const ScanVerdict &verdict) {
        if (!verdict.errors.isEmpty())
            qCDebug(lcHost, "the child for %s wrote: %s", qPrintable(verdict.file), verdict.errors.trimmed().constData());
        if (verdict.cached)
            qCDebug(lcHost, "%s: reported from the cache", qPrintable(verdict.file));
        reported(index, reportOf(verdict));
    });
    qCDebug(lcHost, "%d processes started", scanner.processesStarted());
    if (!m_options.cache.isEmpty() && !cache.save(cacheProblem) && cacheProblem->isEmpty())
        *cacheProblem = QStringLiteral("cannot write it");
}

LumoPluginHost::Sandbox::Protections InspectCommand::protections() const
{
    LumoPluginHost::ChildEngine::Settings settings;
    settings.memoryLimit = qint64(m_options.memoryLimitMb) << 20;
    settings.sandbox = m_options.sandbox;
    return LumoPluginHost::ChildEngine(settings).protections();
}

int InspectCommand::run() const
{
    if (m_options.show) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return HostOptions::printUsageError(
                QStringLiteral("--show needs a platform with windows, and '%1' has none").arg(platform));
    }

    LumoPluginHost::FoundPlugins found;
    if (!PluginSearch::findSome(m_options.paths, &found))
        return UsageError;
    QTextStream err(stderr);

    // Each report is written out as soon as every earlier one is: memory holds only those
    // that wait for an earlier one (JSON's plug-ins wait in a temporary file, as whether all
    // were fine comes before them).
    bool allSucceeded = true;
    QVector<HomePageTile> tiles;
    ReportOutput out;
    SpilledText plugins;
    const LumoPluginHost::SkinResolver skin(m_options.skinRoots);
    int written = 0;
    auto write = [&](const PluginReport &report) {
        allSucceeded = allSucceeded && report.ok;
        const QString file = TextReportWriter::escapeFileName(report.file);
        if (!report.ok)
            err << LUMO_HOST_NAME ": " << file << ": " << TextReportWriter::escape(report.error) << "\n";
        if (report.ok && !m_translationLocale.isEmpty() && report.translation.isEmpty())
            err << LUMO_HOST_NAME ": " << file << ": no translation for " << m_options.locale
                << ", showing the source texts\n";
        err.flush();
        if (report.ok)
            tiles.append({report.entry.title, report.entry.description, report.resolvedImage1,
                          int(report.notifications.size())});
        if (!m_options.json)
            out.write(TextReportWriter::inspection(report, skin) + QLatin1Char('\n'));
        else
            plugins.append((written > 0 ? ",\n" : "") + JsonReportWriter::inspectionInDocument(report));
        ++written;
    };
    // A report the host words itself before any child starts, at the place of its file.
    struct Placed
    {
        int place;
        PluginReport report;
    };
    QVector<Placed> early;
    int places = 0;
    for (const LumoPluginHost::FolderProblem &problem : found.problems) {
        PluginReport report;
        report.file = problem.folder;
        report.fail(problem.problem);
        early.append({places++, report});
    }
    // A plug-in that took an earlier run in process down is refused where this one would
    // run or show it, until its file changes or it leaves the journal.
    LumoPluginHost::CrashJournal journal;
    QString journalProblem;
    const bool remembers = m_options.inProcess || m_options.show;
    if (QString unread; remembers && !journal.load(&unread))
        err << LUMO_HOST_NAME ": the crash journal " << TextReportWriter::escape(journal.fileName()) << ": " << unread
            << ", reading what it could\n";
    const PluginInspector inProcess(m_options.skinRoots, m_translationLocale, journal.stepObserver());
    StandInNames standIns;
    // Each file's place among the reports, and the name it is inspected under.
    struct Inspected
    {
        int place;
        QString file;
        QString name;
    };
    QVector<Inspected> inspected;
    for (const QString &file : found.files) {
        // A file that cannot be read is reported here, on both majors, before any child
        // starts; one whose name Qt cannot open is inspected under one that it can.
        const bool readable = ::access(FileName::encode(file).constData(), R_OK) == 0;
        const LumoPluginHost::Result access = readable && FileName::isQtNameable(file)
                                                  ? LumoPluginHost::Result()
                                                  : LumoPluginHost::PluginFile(file).access();
        QString name = access ? file : QString();
        if (access && !FileName::isQtNameable(file))
            name = standIns.nameFor(file);
        if (name.isEmpty()) {
            PluginReport report;
            report.file = file;
            report.fail(access ? LumoPluginHost::Result::failure(Reason::CannotLoad,
                                                                 QStringLiteral("cannot load: no name that Qt can open"))
                               : access);
            early.append({places++, report});
            continue;
        }
        const LumoPluginHost::Result refused = remembers ? journal.refusal(name) : LumoPluginHost::Result();
        if (!refused) {
            PluginReport report;
            report.file = file;
            PluginInspector::readMetaData(LumoPluginHost::PluginFile(name), report);
            report.fail(refused);
            early.append({places++, report});
            continue;
        }
        // A file that is surely no ELF file needs no child: the host's own inspector refuses
        // it, loading nothing.
        if (!m_options.inProcess && surelyNoElf(name)) {
            PluginReport report = inProcess.inspect(name);
            if (name != file) {
                report.file = file;
                report.error.replace(name, FileName::displayed(file));
            }
            early.append({places++, report});
            continue;
        }
        inspected.append({places++, file, name});
    }

    const LumoPluginHost::Sandbox::Protections inForce = protections();
    const QString sandbox = m_options.inProcess ? QStringLiteral("none (--in-process)") : inForce.describe();
    int nextEarly = 0;
    auto writeEarlyBefore = [&](int place) {
        for (; nextEarly < early.size() && early.at(nextEarly).place < place; ++nextEarly)
            write(early.at(nextEarly).report);
    };
    auto reported = [&](int index, PluginReport report) {
        const Inspected &each = inspected.at(index);
        if (!m_options.inProcess)
            qCDebug(lcHost, "inspecting %s in a child process", qPrintable(each.file));
        if (each.name != each.file) {
            report.file = each.file;
            report.error.replace(each.name, FileName::displayed(each.file));
        }
        report.sandbox = sandbox;
        writeEarlyBefore(each.place);
        write(report);
    };
    QString cacheProblem;
    if (m_options.inProcess) {
        for (int index = 0; index < inspected.size(); ++index) {
            qCDebug(lcHost, "inspecting %s in this process", qPrintable(inspected.at(index).file));
            journal.begin(inspected.at(index).name, &journalProblem);
            const PluginReport report = inProcess.inspect(inspected.at(index).name);
            journal.finish(&journalProblem);
            reported(index, report);
        }
    } else {
        QStringList names;
        for (const Inspected &each : qAsConst(inspected))
            names << each.name;
        inspectOutOfProcess(names, reported, &cacheProblem);
    }
    writeEarlyBefore(places);

    if (m_options.json) {
        QByteArray before;
        QByteArray after;
        QString kept;
        if (!JsonReportWriter::inspectionFrame(allSucceeded, written > 0, m_options.skinRoots,
                                               m_options.inProcess ? QJsonValue() : QJsonValue(inForce.toJson()),
                                               &before, &after)) {
            err << LUMO_HOST_NAME ": cannot write the report: Qt wrote its frame in an unknown form\n";
            allSucceeded = false;
        } else {
            out.write(before);
            if (!plugins.writeTo(out, &kept)) {
                err << LUMO_HOST_NAME ": cannot write the report: " << kept << "\n";
                allSucceeded = false;
            }
            out.write(after);
        }
    }
    err << out.problem();
    if (!journalProblem.isEmpty()) {
        err << LUMO_HOST_NAME ": cannot write the crash journal " << TextReportWriter::escape(journal.fileName())
            << ": " << journalProblem << "\n";
        allSucceeded = false;
    }
    if (!cacheProblem.isEmpty()) {
        err << LUMO_HOST_NAME ": cannot write the cache " << TextReportWriter::escape(m_options.cache) << ": "
            << cacheProblem << "\n";
        allSucceeded = false;
    }
    err.flush();
    allSucceeded = allSucceeded && out.ok();

    if (m_options.screenshot.isEmpty() && !m_options.show)
        return allSucceeded ? AllSucceeded : SomeFailed;

    const QImage page = HomePageRenderer::render(tiles);
    if (!m_options.screenshot.isEmpty()) {
        const QString failure = savePage(page, m_options.screenshot, m_options.imageFormat);
        if (!failure.isEmpty()) {
            err << LUMO_HOST_NAME ": cannot write the screenshot " << TextReportWriter::escape(m_options.screenshot)
                << ": " << failure << "\n";
            return SomeFailed;
        }
    }
    if (m_options.show) {
        QScrollArea window;
        auto *label = new QLabel;
        label->setPixmap(QPixmap::fromImage(page));
        window.setWidget(label);
        window.setWindowTitle(QCoreApplication::translate("LumoHost::InspectCommand", "%1: home page")
                                  .arg(QStringLiteral(LUMO_HOST_NAME)));
        window.resize(page.size() + QSize(4, 4));
        window.show();
        if (m_options.quitAfterMs >= 0)
            QTimer::singleShot(m_options.quitAfterMs, &window, &QWidget::close);
        QApplication::exec();
    }
    return allSucceeded ? AllSucceeded : SomeFailed;
}

} // namespace LumoHost
