// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "isolated_inspector.h"

#include "child_process.h"
#include "logging.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>


namespace LumoHost {

namespace {

// Runs one child process for one plug-in file and turns the lines it writes into a PluginReport.
// inspect() waits until the child ends or its time is up, reads the lines, and only then judges:
// first a timeout, then a crash, then a nonzero exit without a report, then a report that cannot
// be read. Each of these four failures names the last step read, through inStep(). stepLine() and
// reportLine() build the text that inspect() takes apart, so the two sides must change together.
QString inStep(const QString &step)
{
    return step.isEmpty() ? QStringLiteral("before its first step") : QStringLiteral("in %1").arg(step);
}

} // namespace

IsolatedInspector::IsolatedInspector(QString program, QStringList childArguments, int timeoutMs)
    : m_program(std::move(program))
    , m_childArguments(std::move(childArguments))
    , m_timeoutMs(timeoutMs)
{
}

QByteArray IsolatedInspector::stepLine(const char *step)
{
    return QByteArray("step ") + step + '\n';
}

// Base64 contains neither newlines nor spaces, so the report stays on one line whatever its texts
// hold. The token is not added here, though inspect() expects it in front.
QByteArray IsolatedInspector::reportLine(const PluginReport &report)
{
    return "report " + QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact).toBase64() + '\n';
}

PluginReport IsolatedInspector::inspect(const QString &file) const
{
    PluginReport report;
    report.file = QFileInfo(file).absoluteFilePath();

    ChildProcess child;
    child.setProgram(m_program);
    child.setArguments(QStringList(m_childArguments) << QStringLiteral("--inspect-child") << report.file);
    // What the plug-in writes is kept only when someone wants to read it.
    if (!lcHost().isDebugEnabled())
        child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted()) {
        report.fail(Reason::CannotLoad, QStringLiteral("cannot start the inspecting process: %1").arg(child.errorString()));
        return report;
    }
    const bool finished = child.runToEnd(m_timeoutMs);
    const QByteArray protocol = child.readAllStandardOutput();
    const QByteArray childErrors = child.readAllStandardError();
    if (!childErrors.isEmpty())
        qCDebug(lcHost, "the child for %s wrote: %s", qPrintable(report.file), childErrors.constData());

    // Every line must be a step or the one report, the report last.
    QString step;
    // Empty until the report line has been read; after that it also marks that no further line may
    // follow.
    QByteArray encoded;
    bool wellFormed = true;
    const QList<QByteArray> lines = protocol.split('\n');
    const QByteArray signature = child.token() + ' ';
    for (int index = 0; index < lines.size(); ++index) {
        // Output that ends with a newline splits into one empty piece too many: "a\nb\n" gives
        // "a", "b" and "". Only that last one is allowed to be empty.
        if (lines[index].isEmpty() && index == lines.size() - 1)
            break;
        if (!lines[index].startsWith(signature)) {
            wellFormed = false;
            break; // a line that the child did not write
        }
        const QByteArray line = lines[index].mid(signature.size());
        if (!encoded.isEmpty() || line.isEmpty()) {
            wellFormed = false;
        } else if (line.startsWith("step ")) {
            step = QString::fromUtf8(line.mid(5));
        } else if (line.startsWith("report ")) {
            encoded = line.mid(7);
        } else {
            wellFormed = false;
        }
        if (!wellFormed)
            break; // the step is the one in which the report was spoilt
    }

    // The timeout is asked first, so it wins over whatever exit status the child has by then. A
    // limit of 1500 ms reads "timed out after 1.5 s".
    if (!finished) {
        report.fail(Reason::TimedOut, QStringLiteral("timed out after %1 s %2")
                                          .arg(QString::number(m_timeoutMs / 1000.0), inStep(step)));
        return report;
    }
    if (child.exitStatus() == QProcess::CrashExit) {
        report.fail(Reason::Crashed,
                    QStringLiteral("crashed with %1 %2").arg(ChildProcess::signalName(child.exitCode()), inStep(step)));
        return report;
    }
    // A nonzero exit after a report line is not caught here; it falls through to BadReport below.
    if (child.exitCode() != 0 && encoded.isEmpty()) {
        report.fail(Reason::Exited, QStringLiteral("the plug-in ended the process with exit code %1 %2")
                                        .arg(child.exitCode())
                                        .arg(inStep(step)));
        return report;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromBase64(encoded), &error);
    // Exit code 0 without any report ends here too, as empty text parses to no object. fromJson()
    // stands last because it fills the report, which must happen only after the other tests have
    // passed.
    if (!wellFormed || child.exitCode() != 0 || error.error != QJsonParseError::NoError || !document.isObject()
        || !PluginReport::fromJson(document.object(), report.file, &report)) {
        // Starts afresh so that nothing of the rejected report remains; this drops the file name
        // as well, so it is set again.
        report = PluginReport();
        report.file = QFileInfo(file).absoluteFilePath();
        report.fail(Reason::BadReport, QStringLiteral("the inspecting process gave no readable report (the "
                                                      "plug-in wrote into it?) %1")
                                           .arg(inStep(step)));
    }
    return report;
}

} // namespace LumoHost
