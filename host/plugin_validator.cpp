// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_validator.h"

#include "checks/check_registry.h"
#include "logging.h"

#include <child_runner_p.h>
#include <worker_pool_p.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace LumoHost {

using LumoPluginHost::ChildRunner;

namespace {

// Runs the checks of a plug-in file in child processes and turns whatever becomes of each child
// into a check result. In the parent, validate() starts one child after another through
// runIsolated(), while validateAll() hands name and file pairs to a worker pool; both read the
// outcome with resultOf(). In the child, runCheck() does the work and payload() packs the result
// as the JSON that resultOf() expects. A failed gate or a check that timed out stops the later
// checks of that file, which are then reported as not run.
QString inStep(const QString &step)
{
    return step.isEmpty() ? QString() : QStringLiteral(" in %1").arg(step);
}

} // namespace

PluginValidator::PluginValidator(QString program, QStringList childArguments, int timeoutMs, int memoryLimitMb,
                                 bool keepErrors)
    : m_program(std::move(program))
    , m_childArguments(std::move(childArguments))
    , m_timeoutMs(timeoutMs)
    , m_memoryLimitMb(memoryLimitMb)
    , m_keepErrors(keepErrors)
{
}

CheckResult PluginValidator::runCheck(const QString &name, const QString &file)
{
    const Check *check = CheckRegistry::find(name);
    if (!check) {
        // This result keeps its default level, as there is no check to take one from.
        CheckResult unknown = CheckResult::fail(QStringLiteral("no such check"));
        unknown.name = name;
        return unknown;
    }
    qCDebug(lcHost, "running %s on %s", check->name, qPrintable(file));
    CheckResult result;
    // An exception is caught here, in the child, so that it becomes an ordinary failure with its
    // message and not a crash of the process.
    try {
        result = check->run(QFileInfo(file).absoluteFilePath());
    } catch (const std::exception &error) {
        result = CheckResult::fail(QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        result = CheckResult::fail(QStringLiteral("the plug-in threw an exception"));
    }
    // Set after the run, so that the name and level hold for the results made in the handlers too.
    result.name = name;
    result.level = check->level;
    return result;
}

QByteArray PluginValidator::payload(const CheckResult &result)
{
    // Name and level are not sent, because the parent fills them in from its own Check.
    // simplified() turns line breaks and runs of spaces into single spaces, which keeps the reason
    // on one line.
    return QJsonDocument(QJsonObject{{"passed", result.passed}, {"reason", result.reason.simplified()}})
        .toJson(QJsonDocument::Compact);
}

CheckResult PluginValidator::runIsolated(const Check &check, const QString &file, bool *timedOut) const
{
    const QString name = QString::fromLatin1(check.name);
    qCDebug(lcHost, "checking %s on %s in a child process", check.name, qPrintable(file));
    ChildRunner runner(m_program, QStringList(m_childArguments) << QStringLiteral("--validate-check") << name << file,
                       m_timeoutMs);
    runner.setKeepErrors(m_keepErrors);
    // Megabytes to bytes. The cast comes before the shift because 4096 MB is 4294967296 bytes,
    // more than a 32-bit int holds.
    runner.setMemoryLimit(qint64(m_memoryLimitMb) << 20);
    const ChildRunner::Outcome outcome = runner.run();
    *timedOut = outcome.kind == ChildRunner::Kind::TimedOut;
    return resultOf(check, outcome);
}

CheckResult PluginValidator::resultOf(const Check &check, const ChildRunner::Outcome &outcome) const
{
    const QString name = QString::fromLatin1(check.name);
    if (!outcome.errors.isEmpty())
        qCDebug(lcHost, "the child for %s wrote: %s", check.name, outcome.errors.trimmed().constData());

    CheckResult result;
    // Only Finished can lead to a pass; every other kind is a failure that names, where known, the
    // step in which the child ended.
    switch (outcome.kind) {
    case ChildRunner::Kind::NotStarted:
        result = CheckResult::fail(QStringLiteral("cannot start the checking process: %1").arg(outcome.problem));
        break;
    case ChildRunner::Kind::TimedOut:
        // Dividing by 1000.0 keeps fractions: 1500 ms is reported as 1.5 s.
        result = CheckResult::fail(QStringLiteral("timed out after %1 s%2").arg(m_timeoutMs / 1000.0).arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Crashed:
        // Both texts go into one arg() call, so a percent sign and digit in the first is not taken
        // for the place of the second.
        result = CheckResult::fail(QStringLiteral("crashed with %1%2").arg(outcome.signalName, inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Exited:
        result = CheckResult::fail(QStringLiteral("the plug-in ended the process with exit code %1%2")
                                       .arg(outcome.exitCode)
                                       .arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::OutOfMemory:
        result = CheckResult::fail(
            QStringLiteral("ran out of memory (limit %1 MB)%2").arg(m_memoryLimitMb).arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::BadOutput:
        result = CheckResult::fail(
            QStringLiteral("the checking process gave no readable result (%1)%2").arg(outcome.problem, inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Finished: {
        const QJsonObject json = QJsonDocument::fromJson(outcome.result).object();
        // Output that is not JSON gives an empty object and ends here too. Without the type checks
        // it would read as a failure with an empty reason.
        if (!json.value("passed").isBool() || !json.value("reason").isString()) {
            result = CheckResult::fail(QStringLiteral("the checking process gave no readable result"));
            break;
        }
        result.passed = json.value("passed").toBool();
        result.reason = json.value("reason").toString();
        break;
    }
    }
    result.name = name;
    result.level = check.level;
    return result;
}

QVector<CheckResult> PluginValidator::validate(const QString &file, int level) const
{
    QVector<CheckResult> results;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Once a gate failed or a check hung, the checks after it are not run: they could only
    // fail the same way, slowly.
    QString stopped;
    for (const Check *check : CheckRegistry::all()) {
        if (check->level > level)
            continue;
        // A check that is not run still gets a failed result, so the list has one entry for each
        // check of the level and passed() cannot be true.
        if (!stopped.isEmpty()) {
            CheckResult skipped = CheckResult::fail(stopped);
            skipped.name = QString::fromLatin1(check->name);
            skipped.level = check->level;
            results << skipped;
            continue;
        }
        bool timedOut = false;
        results << runIsolated(*check, absolute, &timedOut);
        // An ordinary failure stops nothing. Once set, the text stays, so all later entries name
        // the check that caused the stop.
        if (!results.last().passed && (check->flow == Check::Gate || timedOut))
            stopped = QStringLiteral("not run: %1 failed").arg(results.last().name);
    }
    return results;
}

QByteArray PluginValidator::item(const QString &name, const QString &file)
{
    // A NUL can occur in no file name, which makes it a clear separator; readItem() splits at the
    // first one.
    return name.toLatin1() + '\0' + QFile::encodeName(file);
}

bool PluginValidator::readItem(const QByteArray &item, QString *name, QString *file)
{
    const qsizetype split = item.indexOf('\0');
    // Refuses an item without a separator (-1) and one with an empty name (0).
    if (split <= 0)
        return false;
    *name = QString::fromLatin1(item.left(split));
    *file = QFile::decodeName(item.mid(split + 1));
    return true;
}

QVector<QVector<CheckResult>> PluginValidator::validateAll(const QStringList &files, int level, int jobs) const
{
    QVector<const Check *> checks;
    for (const Check *check : CheckRegistry::all()) {
        if (check->level <= level)
            checks << check;
    }
    struct Ran
    {
        CheckResult result;
        bool timedOut = false;
        bool ran = false;
    };
    // One row for each file and one column for each check, so results can arrive in any order and
    // still be reported in the registry's order.
    QVector<QVector<Ran>> ran(files.size(), QVector<Ran>(checks.size()));
    // Where each file's gates stopped it: the checks after that position are not run.
    QVector<int> stop(files.size(), int(checks.size()));
    QStringList absolute;
    for (const QString &file : files)
        absolute << QFileInfo(file).absoluteFilePath();

    LumoPluginHost::WorkerPool::Settings settings;
    settings.program = m_program;
    settings.arguments = QStringList(m_childArguments) << QStringLiteral("--validate-worker");
    // A job count of zero or less still gives one worker.
    settings.workers = qMax(1, jobs);
    settings.timeoutMs = m_timeoutMs;
    // One item for each worker is what gives every check a fresh process, as in validate().
    settings.itemsPerWorker = 1;
    settings.memoryLimit = qint64(m_memoryLimitMb) << 20;
    settings.keepErrors = m_keepErrors;
    // Runs each (file, check) pair in a child of its own, W at a time.
    auto runPairs = [&](const QVector<QPair<int, int>> &pairs) {
        QVector<QByteArray> items;
        for (const auto &pair : pairs) {
            qCDebug(lcHost, "checking %s on %s in a child process", checks.at(pair.second)->name,
                    qPrintable(absolute.at(pair.first)));
            items << item(QString::fromLatin1(checks.at(pair.second)->name), absolute.at(pair.first));
        }
        LumoPluginHost::WorkerPool pool(settings);
        const QVector<ChildRunner::Outcome> outcomes = pool.run(items);
        // The outcomes are matched to the pairs by index, so items must be built in the order of
        // pairs.
        for (int index = 0; index < pairs.size(); ++index) {
            Ran &each = ran[pairs.at(index).first][pairs.at(index).second];
            each.result = resultOf(*checks.at(pairs.at(index).second), outcomes.at(index));
            each.timedOut = outcomes.at(index).kind == ChildRunner::Kind::TimedOut;
            each.ran = true;
        }
    };

    // The gates first, in their order: a file whose gate fails goes no further.
    for (int position = 0; position < checks.size(); ++position) {
        if (checks.at(position)->flow != Check::Gate)
            continue;
        QVector<QPair<int, int>> pairs;
        for (int file = 0; file < files.size(); ++file) {
            // Leaves out a file that an earlier gate has stopped.
            if (stop.at(file) > position)
                pairs.append({file, position});
        }
        // Each gate finishes for all files before the next one starts, since its results decide
        // which files go on.
        runPairs(pairs);
        for (const auto &pair : qAsConst(pairs)) {
            const Ran &gate = ran.at(pair.first).at(position);
            if (!gate.result.passed || gate.timedOut)
                stop[pair.first] = position;
        }
    }
    // Then the rest of every file, before its stop, all at once.
    QVector<QPair<int, int>> pairs;
    for (int file = 0; file < files.size(); ++file) {
        // With gates at 0 and 2 and other checks at 1 and 3, a file that fails gate 2 has its stop
        // at 2: check 1 still runs, as it would in validate(), and check 3 does not.
        for (int position = 0; position < stop.at(file); ++position) {
            if (checks.at(position)->flow != Check::Gate)
                pairs.append({file, position});
        }
    }
    runPairs(pairs);

    // The report that validate() gives: after a failed gate or a check that hung, not run.
    QVector<QVector<CheckResult>> results(files.size());
    for (int file = 0; file < files.size(); ++file) {
        QString stopped;
        for (int position = 0; position < checks.size(); ++position) {
            const Ran &each = ran.at(file).at(position);
            // The ordinary checks ran side by side, so one behind a check that hung may have a
            // result already. It is replaced by the not run entry, because validate() would never
            // have started it.
            if (!stopped.isEmpty() || !each.ran) {
                CheckResult skipped = CheckResult::fail(stopped);
                skipped.name = QString::fromLatin1(checks.at(position)->name);
                skipped.level = checks.at(position)->level;
                results[file] << skipped;
                continue;
            }
            results[file] << each.result;
            if (!each.result.passed && (checks.at(position)->flow == Check::Gate || each.timedOut))
                stopped = QStringLiteral("not run: %1 failed").arg(each.result.name);
        }
    }
    return results;
}

} // namespace LumoHost
