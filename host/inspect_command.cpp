// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "inspect_command.h"

#include "child_report.h"
#include "ending_signals.h"
#include "json_report_writer.h"
#include "kept_report.h"
#include "logging.h"
#include "text_report_writer.h"

#include <plugin_host/file_name_p.h>
#include <plugin_host/scan_outcome_p.h>

#include <LumoPluginHost/crash_journal.h>
#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_cache.h>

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
using LumoPluginHost::ScanVerdict;

namespace {

// The locale of the plug-ins' texts: "C" and English need no translation, the source texts
// being English.
bool needsTranslation(const QString &locale)
{
    // "C" needs its own test, because QLocale gives it a language other than English. So "en_GB"
    // answers false and "de_DE" true.
    return !locale.isEmpty() && locale != QLatin1String("C") && QLocale(locale).language() != QLocale::English;
}

// The error of a write to out, whose buffer a full disk fails only when it is flushed;
// empty when all went out.
QString writeError(QFileDevice &out)
{
    // An earlier error is kept as it is, and only a device without one is flushed to bring out a
    // late failure.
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
    // From here on only the target is used, so a link stays a link and the file behind it is
    // replaced.
    const QString target = info.isSymLink() ? info.symLinkTarget() : file;
    struct stat status;
    // stat() also fails when the file does not exist yet, which leads to the regular way below.
    if (stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        QImageWriter writer(&out, format);
        // The result is held back, since the device's own error, such as a full disk, says more
        // than the writer's and is asked for first.
        const bool drawn = writer.write(page);
        if (const QString failed = writeError(out); !failed.isEmpty())
            return failed;
        if (!drawn)
            return writer.errorString();
        // Closing can fail as well, so the error is read once more afterwards.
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
    // The same order as above: the writer's error counts only when the device has none.
    if (failed.isEmpty() && !drawn)
        failed = writer.errorString();
    if (!failed.isEmpty()) {
        out.cancelWriting();
        return failed;
    }
    // Only this puts the new file in the place of the old one. Until then the image is in a
    // temporary file.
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

// The report of a file inspected under a stand-in's name, given the file's own.
PluginReport underFileName(PluginReport report, const PluginSearch::Found &found)
{
    if (!found.name.isEmpty() && found.name != found.file) {
        report.file = found.file;
        if (!report.ok())
            report.fail(report.result.reason(), found.withFileName(report.result.message()));
    }
    return report;
}

} // namespace

// An empty m_translationLocale means that the source texts are shown. The inspectors, the cache's
// context and the warning in run() go by it, while children are given the locale as it was asked
// for.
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
            *out = ChildReport::write(report);
            return report.result;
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
        report.step = verdict.step;
        return report;
    }
    report.result = verdict.result;
    if (!ChildReport::read(verdict.report, m_options.json, &report)) {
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
    const LumoPluginHost::ChildEngine::Settings settings = childSettings();
    LumoPluginHost::PluginScanner scanner(settings.program, settings.arguments);
    scanner.setJobs(settings.jobs);
    scanner.setTimeout(settings.timeoutMs);
    scanner.setMemoryLimit(settings.memoryLimit);
    scanner.setKeepErrors(settings.keepErrors);
    scanner.setSandbox(settings.sandbox);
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

    // The report's form: what a kept report was written in.
    const QByteArray form = m_options.json ? QByteArray("json") : "text " + m_options.locale.toUtf8();
    scanner.scan(files, [&](int index, const ScanVerdict &verdict) {
        if (!verdict.errors.isEmpty())
            qCDebug(lcHost, "the child for %s wrote: %s", qPrintable(verdict.file), verdict.errors.trimmed().constData());
        if (verdict.cached)
            qCDebug(lcHost, "%s: reported from the cache", qPrintable(verdict.file));
        PluginReport replayed;
        if (verdict.cached && KeptReport::read(cache.kept(verdict.file, form), &replayed)) {
            reported(index, replayed, nullptr);
            return;
        }
        QByteArray kept;
        reported(index, reportOf(verdict), m_options.cache.isEmpty() ? nullptr : &kept);
        if (!kept.isEmpty())
            cache.keep(verdict.file, form, kept);
    });
    qCDebug(lcHost, "%d processes started", scanner.processesStarted());
    if (!m_options.cache.isEmpty() && !cache.save(cacheProblem) && cacheProblem->isEmpty())
        *cacheProblem = QStringLiteral("cannot write it");
}

LumoPluginHost::ChildEngine::Settings InspectCommand::childSettings() const
{
    // What the child's HostOptions::parse() reads back in serve().
    QStringList arguments{QStringLiteral("--lang"), m_options.locale};
    for (const QString &root : m_options.skinRoots)
        arguments << QStringLiteral("--skin-root") << root;
    if (m_options.verbose)
        arguments << QStringLiteral("--verbose");
    arguments << QStringLiteral("--inspect-worker");
    LumoPluginHost::ChildEngine::Settings settings;
    settings.program = QCoreApplication::applicationFilePath();
    settings.arguments = arguments;
    settings.jobs = m_options.jobs > 0 ? m_options.jobs : LumoPluginHost::PluginScanner::defaultJobs();
    settings.timeoutMs = m_options.timeoutSeconds * 1000;
    settings.memoryLimit = qint64(m_options.memoryLimitMb) << 20;
    settings.sandbox = m_options.sandbox;
    settings.keepErrors = lcHost().isDebugEnabled();
    return settings;
}

QVector<InspectCommand::Inspected> InspectCommand::sortOut(const QVector<PluginSearch::Found> &found,
                                                           const InProcess &inProcess,
                                                           InspectionReports &reports) const
{
    QVector<Inspected> inspected;
    for (const PluginSearch::Found &each : found) {
        const LumoPluginHost::Result refused
            = each.problem.isOk() && inProcess.journal ? inProcess.journal->refusal(each.file) : each.problem;
        if (!refused.isOk()) {
            PluginReport report;
            report.file = each.file;
            if (each.problem.isOk())
                PluginInspector::readMetaData(LumoPluginHost::PluginFile(each.name), report);
            report.fail(refused);
            reports.addOwn(underFileName(report, each));
        } else if (!m_options.inProcess && surelyNoElf(each.name)) {
            reports.addOwn(underFileName(inProcess.inspector.inspect(each.name), each));
        } else {
            inspected.append({reports.reserve(), each});
        }
    }
    return inspected;
}

void InspectCommand::inspect(const QVector<Inspected> &inspected, InProcess &inProcess,
                             const QString &sandbox, InspectionReports &reports, QString *cacheProblem) const
{
    auto reported = [&](int index, const PluginReport &report, QByteArray *kept) {
        const Inspected &each = inspected.at(index);
        if (!m_options.inProcess)
            qCDebug(lcHost, "inspecting %s in a child process", qPrintable(each.found.file));
        PluginReport named = underFileName(report, each.found);
        named.sandbox = sandbox;
        const QByteArray block = reports.write(each.place, named);
        // A stand-in's name changes from run to run: its report is never found again.
        if (kept && each.found.name == each.found.file)
            *kept = KeptReport::write(named, block);
    };
    if (m_options.inProcess) {
        // A host stopped (Ctrl-C, a logout, a shutdown) is no crash of the plug-in it was in.
        const EndingSignals stopped(&LumoPluginHost::CrashJournal::endedBySignal);
        for (int index = 0; index < inspected.size(); ++index) {
            const PluginSearch::Found &found = inspected.at(index).found;
            qCDebug(lcHost, "inspecting %s in this process", qPrintable(found.file));
            // Kept by the file's own name: a stand-in's is another in every run.
            inProcess.journal->begin(found.file, &inProcess.journalProblem);
            const PluginReport report = inProcess.inspector.inspect(found.name);
            inProcess.journal->finish(&inProcess.journalProblem);
            reported(index, report, nullptr);
        }
        return;
    }
    QStringList names;
    for (const Inspected &each : inspected)
        names << each.found.name;
    inspectOutOfProcess(names, reported, cacheProblem);
}

int InspectCommand::run() const
{
    if (m_options.show) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return HostOptions::printUsageError(
                QStringLiteral("--show needs a platform with windows, and '%1' has none").arg(platform));
    }
    PluginSearch search;
    if (!search.find(m_options.paths))
        return UsageError;

    InspectionReports reports(m_options, m_translationLocale);
    // A plug-in that took an earlier run in process down is refused where this one would
    // run or show it, until its file changes or it leaves the journal.
    LumoPluginHost::CrashJournal journal;
    const bool remembers = m_options.inProcess || m_options.show;
    if (QString unread; remembers && !journal.load(&unread))
        QTextStream(stderr) << LUMO_HOST_NAME ": the crash journal " << TextReportWriter::escape(journal.fileName())
                            << ": " << unread << ", reading what it could\n";
    const PluginInspector inspector(m_options.skinRoots, m_translationLocale, journal.stepObserver());
    InProcess inProcess{inspector, remembers ? &journal : nullptr, QString()};
    const QVector<Inspected> inspected = sortOut(search.found(), inProcess, reports);
    const LumoPluginHost::Sandbox::Protections inForce = LumoPluginHost::ChildEngine(childSettings()).protections();
    QString cacheProblem;
    inspect(inspected, inProcess, m_options.inProcess ? QStringLiteral("none (--in-process)") : inForce.describe(),
            reports, &cacheProblem);
    bool allSucceeded = reports.finish(m_options.inProcess ? QJsonValue() : QJsonValue(inForce.toJson()));
    // The run's verdict is the plug-ins': a journal that cannot be kept (a service's user
    // without a home) only makes this host forget, and says so.
    if (!inProcess.journalProblem.isEmpty())
        QTextStream(stderr) << LUMO_HOST_NAME ": cannot write the crash journal "
                            << TextReportWriter::escape(journal.fileName()) << ": " << inProcess.journalProblem
                            << "\n";
    if (!cacheProblem.isEmpty()) {
        QTextStream(stderr) << LUMO_HOST_NAME ": cannot write the cache " << TextReportWriter::escape(m_options.cache)
                            << ": " << cacheProblem << "\n";
        allSucceeded = false;
    }
    if (m_options.screenshot.isEmpty() && !m_options.show)
        return allSucceeded ? AllSucceeded : SomeFailed;
    return showPage(reports.tiles(), allSucceeded);
}

int InspectCommand::showPage(const QVector<HomePageTile> &tiles, bool allSucceeded) const
{
    const QImage page = HomePageRenderer::render(tiles);
    if (!m_options.screenshot.isEmpty()) {
        const QString failure = savePage(page, m_options.screenshot, m_options.imageFormat);
        if (!failure.isEmpty()) {
            QTextStream(stderr) << LUMO_HOST_NAME ": cannot write the screenshot "
                                << TextReportWriter::escape(m_options.screenshot) << ": " << failure << "\n";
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
