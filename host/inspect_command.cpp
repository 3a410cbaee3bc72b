// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "inspect_command.h"

#include "home_page_renderer.h"
#include "json_report_writer.h"
#include "logging.h"
#include "plugin_inspector.h"
#include "plugin_search.h"
#include "report_output.h"
#include "text_report_writer.h"

#include <child_channel_p.h>
#include <child_runner_p.h>
#include <file_name_p.h>

#include <LumoPluginHost/plugin_file.h>

#include <QApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QLabel>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace LumoHost {

using LumoPluginHost::ChildRunner;
using LumoPluginHost::FileName;
using LumoPluginHost::Reason;

namespace {

// The locale of the plug-ins' texts: "C" and English need no translation, the source texts
// being English.
bool needsTranslation(const QString &locale)
{
    return !locale.isEmpty() && locale != QLatin1String("C") && QLocale(locale).language() != QLocale::English;
}

QString inStep(const QString &step)
{
    return step.isEmpty() ? QStringLiteral("before its first step") : QStringLiteral("in %1").arg(step);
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

} // namespace

InspectCommand::InspectCommand(const HostOptions &options)
    : m_options(options)
    , m_translationLocale(needsTranslation(options.locale) ? options.locale : QString())
{
}

int InspectCommand::runChild() const
{
    // Before any of the plug-in's code runs.
    const LumoPluginHost::ChildChannel channel;
    const PluginInspector inspector(m_options.skinRoots, m_translationLocale, channel.stepObserver());
    const PluginReport report = inspector.inspect(m_options.paths.first());
    channel.sendResult(QJsonDocument(JsonReportWriter::inspection(report)).toJson(QJsonDocument::Compact));
    return AllSucceeded;
}

PluginReport InspectCommand::inspectIsolated(const QString &file) const
{
    PluginReport report;
    report.file = QFileInfo(file).absoluteFilePath();

    QStringList arguments{QStringLiteral("--lang"), m_options.locale};
    for (const QString &root : m_options.skinRoots)
        arguments << QStringLiteral("--skin-root") << root;
    if (m_options.verbose)
        arguments << QStringLiteral("--verbose");
    arguments << QStringLiteral("--inspect-child") << report.file;
    ChildRunner runner(QCoreApplication::applicationFilePath(), arguments, m_options.timeoutSeconds * 1000);
    // What the plug-in writes is kept only when someone wants to read it.
    runner.setKeepErrors(lcHost().isDebugEnabled());
    runner.setMemoryLimit(qint64(m_options.memoryLimitMb) << 20);
    const ChildRunner::Outcome outcome = runner.run();
    if (!outcome.errors.isEmpty())
        qCDebug(lcHost, "the child for %s wrote: %s", qPrintable(report.file), outcome.errors.trimmed().constData());

    switch (outcome.kind) {
    case ChildRunner::Kind::NotStarted:
        report.fail(Reason::CannotLoad, QStringLiteral("cannot start the inspecting process: %1").arg(outcome.problem));
        break;
    case ChildRunner::Kind::TimedOut:
        report.fail(Reason::TimedOut, QStringLiteral("timed out after %1 s %2")
                                          .arg(QString::number(m_options.timeoutSeconds), inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Crashed:
        report.fail(Reason::Crashed, QStringLiteral("crashed with %1 %2").arg(outcome.signalName, inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Exited:
        report.fail(Reason::Exited, QStringLiteral("the plug-in ended the process with exit code %1 %2")
                                        .arg(outcome.exitCode)
                                        .arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::OutOfMemory:
        report.fail(Reason::OutOfMemory, QStringLiteral("ran out of memory (limit %1 MB) %2")
                                             .arg(m_options.memoryLimitMb)
                                             .arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::BadOutput:
    case ChildRunner::Kind::Finished: {
        const QJsonDocument document = QJsonDocument::fromJson(outcome.result);
        if (outcome.kind == ChildRunner::Kind::BadOutput || !document.isObject()
            || !JsonReportWriter::readInspection(document.object(), report.file, &report)) {
            qCDebug(lcHost, "the report of %s: %s", qPrintable(report.file), qPrintable(outcome.problem));
            report = PluginReport();
            report.file = QFileInfo(file).absoluteFilePath();
            report.fail(Reason::BadReport, QStringLiteral("the inspecting process gave no readable report (the "
                                                          "plug-in wrote into it?) %1")
                                               .arg(inStep(outcome.step)));
        }
        break;
    }
    }
    return report;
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
    QVector<PluginReport> reports;
    for (const LumoPluginHost::FolderProblem &problem : found.problems) {
        PluginReport report;
        report.file = problem.folder;
        report.fail(problem.problem);
        reports << report;
    }
    const PluginInspector inProcess(m_options.skinRoots, m_translationLocale);
    const QTemporaryDir openableNames;
    for (const QString &file : found.files) {
        qCDebug(lcHost, "inspecting %s %s", qPrintable(file), m_options.inProcess ? "in this process" : "in a child process");
        // A file that cannot be read is reported here, on both majors, before any child
        // starts; one whose name Qt cannot open is inspected under one that it can.
        const bool readable = ::access(FileName::encode(file).constData(), R_OK) == 0;
        const LumoPluginHost::Result access = readable && FileName::isQtNameable(file)
                                                  ? LumoPluginHost::Result()
                                                  : LumoPluginHost::PluginFile(file).access();
        QString inspected = access ? file : QString();
        if (access && !FileName::isQtNameable(file))
            inspected = PluginSearch::openableName(file, openableNames);
        if (inspected.isEmpty()) {
            PluginReport report;
            report.file = file;
            report.fail(access ? LumoPluginHost::Result::failure(Reason::CannotLoad,
                                                                 QStringLiteral("cannot load: no name that Qt can open"))
                               : access);
            reports << report;
            continue;
        }
        PluginReport report = m_options.inProcess ? inProcess.inspect(inspected) : inspectIsolated(inspected);
        if (inspected != file) {
            report.file = file;
            report.error.replace(inspected, FileName::displayed(file));
        }
        reports << report;
    }

    bool allSucceeded = true;
    QVector<HomePageTile> tiles;
    ReportOutput out;
    for (const PluginReport &report : qAsConst(reports)) {
        allSucceeded = allSucceeded && report.ok;
        const QString file = TextReportWriter::escapeFileName(report.file);
        if (!report.ok)
            err << LUMO_HOST_NAME ": " << file << ": " << TextReportWriter::escape(report.error) << "\n";
        if (report.ok && !m_translationLocale.isEmpty() && report.translation.isEmpty())
            err << LUMO_HOST_NAME ": " << file << ": no translation for " << m_options.locale
                << ", showing the source texts\n";
        if (report.ok)
            tiles.append({report.entry.title, report.entry.description, report.resolvedImage1,
                          int(report.notifications.size())});
        if (!m_options.json)
            out.write(TextReportWriter::inspection(report) + QLatin1Char('\n'));
    }
    if (m_options.json)
        out.write(JsonReportWriter::inspectionDocument(reports, m_options.skinRoots));
    err << out.problem();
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
