// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_validator.h"

#include "checks/check_registry.h"
#include "checks/check_steps.h"
#include "logging.h"

#include <plugin_host/child_protocol_p.h>
#include <plugin_host/scan_outcome_p.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>
#include <exception>

#include <unistd.h>

namespace LumoHost {

using LumoPluginHost::ChildEngine;
using LumoPluginHost::ChildProtocol;

// Runs checks on plug-in files in child processes, so that a crash or hang of plug-in code costs
// one result and not the host. In the parent, validateAll() packs a check's name and a path with
// item(), lets the engine start children, and turns each outcome into a CheckResult with
// resultOf(). In the child, serve() unpacks them with readItem(), calls runCheck() and answers
// with resultJson(). The two sides share only those two formats, so item() and readItem() must
// change together, as must resultJson() and resultOf().
PluginValidator::PluginValidator(QString program, QStringList childArguments, int timeoutMs, int memoryLimitMb,
                                 bool sandbox, bool keepErrors)
    : m_program(std::move(program))
    , m_childArguments(std::move(childArguments))
    , m_timeoutMs(timeoutMs)
    , m_memoryLimitMb(memoryLimitMb)
    , m_sandbox(sandbox)
    , m_keepErrors(keepErrors)
{
}

// Levels other than 1 and 2 share the last text. The strings are literals, so callers need not
// free or copy them.
const char *PluginValidator::levelSummary(int level)
{
    switch (level) {
    case 1:
        return "what every plug-in must pass";
    case 2:
        return "hostile hosts";
    default:
        return "resources and translations";
    }
}

void PluginValidator::serve(const LumoPluginHost::ChildEngine::MakeApplication &makeApplication)
{
    LumoPluginHost::ChildEngine::serve(makeApplication, [](const QByteArray &item, const LumoPluginHost::ChildChannel &channel) {
        // The parent names --verbose on the server's command line, which is the child's.
        if (QCoreApplication::arguments().contains(QStringLiteral("--verbose")))
            QLoggingCategory::setFilterRules(QStringLiteral("lumo.host.debug=true\nlumo.pluginhost.debug=true"));
        QString check;
        QString file;
        // An item that cannot be split runs no check and sends no result; the process still exits
        // with 0.
        if (readItem(item, &check, &file)) {
            CheckSteps::setObserver(channel.stepObserver());
            const CheckResult result = runCheck(check, file);
            // Cleared before the result goes out, so that no step is reported after it.
            CheckSteps::setObserver({});
            channel.sendResult(resultJson(result));
        }
        // The verdict is out: what the plug-in leaves at exit is for the resource checks to
        // judge, not for this process's exit-time clean-ups (a leak checker's report, a
        // plug-in's static destructors).
        std::fflush(nullptr);
        // _exit() skips static destructors, exit handlers and stdio's own flush, hence the
        // fflush() before it.
        _exit(0);
    });
}

// Gives a result whatever happens short of the process ending: an unknown name becomes a failed
// check, and so does a C++ exception.
CheckResult PluginValidator::runCheck(const QString &name, const QString &file)
{
    const Check *check = CheckRegistry::find(name);
    if (!check) {
        CheckResult unknown = CheckResult::fail(QStringLiteral("no such check"));
        unknown.name = name;
        return unknown;
    }
    qCDebug(lcHost, "running %s on %s", check->name, qPrintable(file));
    // A throw names the step it came from, as a crash does.
    const auto threw = [](const QString &what) {
        const QString step = CheckSteps::last();
        return CheckResult::fail(step.isEmpty() ? what : QStringLiteral("%1, in %2").arg(what, step),
                                 LumoPluginHost::reasonKey(LumoPluginHost::Reason::Threw));
    };
    CheckResult result;
    try {
        result = check->run(QFileInfo(file).absoluteFilePath());
    } catch (const std::exception &error) {
        result = threw(QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        result = threw(QStringLiteral("the plug-in threw an exception"));
    }
    // Set after the try block because a caught exception replaces the whole result; this way both
    // paths carry the name and level.
    result.name = name;
    result.level = check->level;
    return result;
}

// Name and level are not sent, since the parent knows which check it asked for. simplified() turns
// line breaks and runs of white space in the finding into single spaces.
QByteArray PluginValidator::resultJson(const CheckResult &result)
{
    return QJsonDocument(QJsonObject{{"passed", result.passed},
                                     {"finding", result.finding.simplified()},
                                     {"key", result.reasonKey}})
        .toJson(QJsonDocument::Compact);
}

CheckResult PluginValidator::resultOf(const Check &check, const ChildProtocol::Outcome &outcome) const
{
    const QString name = QString::fromLatin1(check.name);
    if (!outcome.errors.isEmpty())
        qCDebug(lcHost, "the child for %s wrote: %s", check.name, outcome.errors.trimmed().constData());

    // How the child ended, worded as for an inspection, with the step the check was in.
    auto ended = [this](const ChildProtocol::Outcome &how, int memoryLimitMb) {
        const LumoPluginHost::Result failure
            = LumoPluginHost::ScanOutcome::failure(how, m_timeoutMs, memoryLimitMb, QStringLiteral("checking"));
        return CheckResult::fail(failure.message(), failure.reasonKey());
    };
    CheckResult result;
    if (outcome.kind != ChildProtocol::Kind::Finished) {
        // The memory limit is passed on for the wording only where the engine can impose one;
        // otherwise it goes as 0.
        result = ended(outcome, LumoPluginHost::ChildEngine::canLimitMemory() ? m_memoryLimitMb : 0);
    } else {
        const QJsonObject json = QJsonDocument::fromJson(outcome.result).object();
        const bool passed = json.value("passed").toBool();
        // Output that is no JSON object gives undefined values and fails these type tests. The key
        // must also agree with the verdict: passed with an empty key or failed with a non-empty
        // one is accepted, while passed with a key, or failed without one, counts as bad output.
        if (json.value("passed").isBool() && json.value("finding").isString() && json.value("key").isString()
            && json.value("key").toString().isEmpty() == passed) {
            result.passed = passed;
            result.finding = json.value("finding").toString();
            result.reasonKey = json.value("key").toString();
        } else {
            ChildProtocol::Outcome unreadable = outcome;
            unreadable.kind = ChildProtocol::Kind::BadOutput;
            unreadable.problem = QStringLiteral("a result that is not a check's");
            result = ended(unreadable, 0);
        }
    }
    result.name = name;
    result.level = check.level;
    return result;
}

// A NUL separates the two parts because a path cannot contain one.
QByteArray PluginValidator::item(const QString &name, const QString &file)
{
    return name.toLatin1() + '\0' + QFile::encodeName(file);
}

bool PluginValidator::readItem(const QByteArray &item, QString *name, QString *file)
{
    const qsizetype split = item.indexOf('\0');
    // -1 means no separator and 0 an empty check name; both are refused with the outputs
    // untouched. For "abc", NUL, "/p/x.so" the split is 3 and the path starts at 4.
    if (split <= 0)
        return false;
    *name = QString::fromLatin1(item.left(split));
    *file = QFile::decodeName(item.mid(split + 1));
    return true;
}

ChildEngine::Settings PluginValidator::engineSettings(int jobs) const
{
    ChildEngine::Settings settings;
    settings.program = m_program;
    settings.arguments = QStringList(m_childArguments) << QStringLiteral("--validate-worker");
    // Zero or a negative number of jobs still gives one.
    settings.jobs = qMax(1, jobs);
    settings.timeoutMs = m_timeoutMs;
    // Megabytes to bytes: 512 becomes 536870912. Widening before the shift keeps 2048 and more
    // from overflowing an int.
    settings.memoryLimit = qint64(m_memoryLimitMb) << 20;
    settings.sandbox = m_sandbox;
    settings.keepErrors = m_keepErrors;
    return settings;
}

LumoPluginHost::Sandbox::Protections PluginValidator::protections() const
{
    // The engine made here is only asked; it runs no item.
    return ChildEngine(engineSettings(1)).protections();
}

QVector<QVector<CheckResult>> PluginValidator::validateAll(const QStringList &files, int level, int jobs) const
{
    QVector<const Check *> checks;
    for (const Check *check : CheckRegistry::all()) {
        // Levels add up: level 2 runs the checks of level 1 too.
        if (check->level <= level)
            checks << check;
    }
    struct Ran
    {
        CheckResult result;
        bool ran = false;
        bool stops = false; // a failed gate, or a check that timed out: the checks after it are not run
    };
    // Indexed by file, then by the check's position; whatever never settles keeps ran false.
    QVector<QVector<Ran>> ran(files.size(), QVector<Ran>(checks.size()));
    QVector<QElapsedTimer> started;

    // Position by position, every file's check: the gates of all files first come early.
    QVector<ChildEngine::Item> items;
    // Maps an item's index back to its file and position, so it must grow in step with items. With
    // two files, index 3 is file 1 at position 1.
    QVector<QPair<int, int>> pairs;
    for (int position = 0; position < checks.size(); ++position) {
        for (int file = 0; file < files.size(); ++file) {
            const QString absolute = QFileInfo(files.at(file)).absoluteFilePath();
            items << ChildEngine::Item{item(QString::fromLatin1(checks.at(position)->name), absolute),
                                       ChildEngine::pluginReadable(absolute)};
            pairs.append({file, position});
        }
    }
    started.resize(items.size());
    auto schedule = [&](int index) {
        const int file = pairs.at(index).first;
        const int position = pairs.at(index).second;
        bool waiting = false;
        for (int before = 0; before < position; ++before) {
            const Ran &earlier = ran.at(file).at(before);
            if (earlier.stops)
                return ChildEngine::Start::Never;
            // Only gates hold later checks back; others may run side by side. The loop goes on
            // once waiting is set, because a later entry that stops must give Never, not Later.
            waiting = waiting || (checks.at(before)->flow == Check::Gate && !earlier.ran);
        }
        if (waiting)
            return ChildEngine::Start::Later;
        qCDebug(lcHost, "checking %s on %s in a child process", checks.at(position)->name, qPrintable(files.at(file)));
        started[index].start();
        return ChildEngine::Start::Now;
    };
    auto settled = [&](int index, const ChildProtocol::Outcome &outcome) {
        const Check &check = *checks.at(pairs.at(index).second);
        Ran &each = ran[pairs.at(index).first][pairs.at(index).second];
        each.result = resultOf(check, outcome);
        // The timer is valid only if schedule() let the item start; otherwise the time is 0.
        each.result.milliseconds = started.at(index).isValid() ? started.at(index).elapsed() : 0;
        each.ran = true;
        // An ordinary check that fails or crashes does not stop the file's later checks, but one
        // that times out does.
        each.stops = !each.result.passed && (check.flow == Check::Gate || outcome.kind == ChildProtocol::Kind::TimedOut);
    };

    ChildEngine(engineSettings(jobs)).run(items, schedule, settled);

    // As one check after another would report them: after the first that stops, not run.
    QVector<QVector<CheckResult>> results(files.size());
    for (int file = 0; file < files.size(); ++file) {
        QString stopped;
        for (int position = 0; position < checks.size(); ++position) {
            const Ran &each = ran.at(file).at(position);
            // The stop is tested first, so a check that ran beside the one that stopped is
            // reported as not run even if it finished. If the second check times out while the
            // third passes, the third's result is dropped, which keeps reports independent of
            // timing and jobs.
            if (!stopped.isEmpty() || !each.ran) {
                CheckResult skipped = CheckResult::fail(stopped.isEmpty() ? QStringLiteral("not run") : stopped,
                                                        QLatin1String(CheckResult::NotRunKey));
                skipped.name = QString::fromLatin1(checks.at(position)->name);
                skipped.level = checks.at(position)->level;
                results[file] << skipped;
                continue;
            }
            results[file] << each.result;
            // Reached only while nothing has stopped the file, so the text names the first check
            // that did.
            if (each.stops)
                stopped = QStringLiteral("not run: %1 failed").arg(each.result.name);
        }
    }
    return results;
}

} // namespace LumoHost
