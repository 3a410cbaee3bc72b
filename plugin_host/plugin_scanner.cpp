// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_loader.h>
#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_cache.h>

#include "child_engine_p.h"
#include "logging_p.h"
#include "sandbox_p.h"
#include "scan_outcome_p.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace LumoPluginHost {

// Scans plug-in files in child processes and gives one verdict for each file, in the order of the
// list. scan() takes what the cache can answer, runs the rest through a ChildEngine, and turns
// each child's outcome into a verdict. serveWorker() is the child's half: it inspects the file
// named in a payload and sends back the encoded result and report, which scan() decodes. The
// setters only store what a later scan() or protections() reads.
PluginScanner::PluginScanner(QString workerProgram, QStringList workerArguments)
    : m_program(std::move(workerProgram))
    , m_arguments(std::move(workerArguments))
    , m_jobs(defaultJobs())
{
}

void PluginScanner::setJobs(int jobs)
{
    m_jobs = qMax(1, jobs);
}

void PluginScanner::setTimeout(int timeoutMs)
{
    // Zero or a negative number becomes 1 ms; it does not switch the timeout off.
    m_timeoutMs = qMax(1, timeoutMs);
}

void PluginScanner::setMemoryLimit(qint64 bytes)
{
    m_memoryLimit = qMax<qint64>(0, bytes);
}

void PluginScanner::setKeepErrors(bool keep)
{
    m_keepErrors = keep;
}

void PluginScanner::setSandbox(bool enabled)
{
    m_sandbox = enabled;
}

void PluginScanner::setReadable(const QStringList &paths)
{
    m_readable = paths;
}

void PluginScanner::setCache(ScanCache *cache)
{
    // Only the pointer is kept, so the cache has to live through each scan() that uses it; null
    // means no lookups and nothing remembered.
    m_cache = cache;
}

int PluginScanner::defaultJobs()
{
    return ChildEngine::usableCores();
}

namespace {

// Shared by protections() and scan(), so that the protections described are those of the settings
// a scan runs with; only the job count may differ.
ChildEngine::Settings engineSettings(const QString &program, const QStringList &arguments, int jobs, int timeoutMs,
                                     qint64 memoryLimit, bool sandbox, bool keepErrors)
{
    ChildEngine::Settings settings;
    settings.program = program;
    settings.arguments = arguments;
    settings.jobs = jobs;
    settings.timeoutMs = timeoutMs;
    settings.memoryLimit = memoryLimit;
    settings.sandbox = sandbox;
    settings.keepErrors = keepErrors;
    return settings;
}

} // namespace

QString PluginScanner::protections() const
{
    return ChildEngine(engineSettings(m_program, m_arguments, m_jobs, m_timeoutMs, m_memoryLimit, m_sandbox, m_keepErrors))
        .protections()
        .describe();
}

QByteArray PluginScanner::cacheContext() const
{
    QStringList names = Sandbox::passedVariables();
    // These steer the dynamic loader, so they can change whether a plug-in loads.
    names << QStringLiteral("LD_*") << QStringLiteral("GLIBC_TUNABLES");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList shaping;
    for (const QString &variable : environment.keys()) {
        for (const QString &name : qAsConst(names)) {
            // A trailing star matches by prefix: "LC_*" takes LC_ALL, while "LANG" takes LANG
            // alone and not LANGUAGE.
            if (name.endsWith(QLatin1Char('*')) ? variable.startsWith(name.chopped(1)) : variable == name) {
                shaping << variable + QLatin1Char('=') + environment.value(variable);
                // LD_LIBRARY_PATH matches both its own name and "LD_*", yet must be listed once.
                break;
            }
        }
    }
    // Sorted, so that equal environments give equal bytes.
    shaping.sort();
    return (protections() + QLatin1Char('\n') + shaping.join(QLatin1Char('\n'))).toUtf8();
}

QVector<ScanVerdict> PluginScanner::scan(const QStringList &files)
{
    QVector<ScanVerdict> verdicts(files.size());
    scan(files, [&verdicts](int index, const ScanVerdict &verdict) { verdicts[index] = verdict; });
    return verdicts;
}

void PluginScanner::scan(const QStringList &files, const Verdicts &verdicts)
{
    // The verdicts that wait for an earlier one, and the next one to tell.
    QHash<int, ScanVerdict> waiting;
    int next = 0;
    // Tells verdicts strictly by index, whatever order they arrive in: if 2 and 1 come first, both
    // wait; when 0 comes, the loop tells 0, 1 and 2 and leaves next at 3.
    auto settle = [&](int index, ScanVerdict verdict) {
        waiting.insert(index, std::move(verdict));
        for (auto found = waiting.find(next); found != waiting.end(); found = waiting.find(++next)) {
            const ScanVerdict told = std::move(*found);
            waiting.erase(found);
            verdicts(next, told);
        }
    };

    QVector<ChildEngine::Item> items;
    // Runs parallel to items and maps back to files: with four files and the second cached, it
    // holds 0, 2, 3, so item 1 is file 2.
    QVector<int> inspected;
    for (int index = 0; index < files.size(); ++index) {
        ScanVerdict cached;
        if (m_cache && m_cache->lookup(files.at(index), &cached)) {
            // A cached verdict takes the same way, since an earlier file may still be with the
            // engine.
            settle(index, std::move(cached));
            continue;
        }
        // The plug-in reads its own folder (its translations, its skin) and what the host names.
        items << ChildEngine::Item{QFile::encodeName(files.at(index)),
                                   m_readable + ChildEngine::pluginReadable(files.at(index))};
        inspected << index;
    }
    // Reset before the early return, so that a scan answered wholly by the cache counts no
    // processes.
    m_started = 0;
    if (items.isEmpty())
        return;

    ChildEngine engine(engineSettings(m_program, m_arguments, qMin(m_jobs, int(items.size())), m_timeoutMs,
                                      m_memoryLimit, m_sandbox, m_keepErrors));
    // Bytes to whole MB (536870912 gives 512), and 0 where this build cannot limit memory.
    const int memoryLimitMb = ChildEngine::canLimitMemory() ? int(m_memoryLimit >> 20) : 0;
    QVector<bool> heard(items.size(), false);
    auto settled = [&](int at, const ChildProtocol::Outcome &outcome) {
        // Marked so that the loop after run() does not settle this item a second time.
        heard[at] = true;
        const QString &file = files.at(inspected.at(at));
        ScanVerdict verdict = ScanOutcome::verdict(file, outcome, m_timeoutMs, memoryLimitMb);
        if (verdict.ending == ScanVerdict::Ending::Reported) {
            Result result;
            QByteArray report;
            if (ScanOutcome::decodeResult(verdict.report, &result, &report)) {
                verdict.result = result;
                verdict.report = report;
            } else {
                // The child reported, but its bytes do not decode: the outcome is recast as bad
                // output and judged again, so the file still gets a verdict.
                ChildProtocol::Outcome unreadable = outcome;
                unreadable.kind = ChildProtocol::Kind::BadOutput;
                unreadable.problem = QStringLiteral("an unreadable report");
                verdict = ScanOutcome::verdict(file, unreadable, m_timeoutMs, memoryLimitMb);
            }
        }
        // Must come before settle(), which moves the verdict away.
        if (m_cache)
            m_cache->remember(verdict);
        settle(inspected.at(at), std::move(verdict));
    };
    const QVector<ChildProtocol::Outcome> outcomes = engine.run(items, ChildEngine::Schedule(), settled);
    // The engine settles every item; should one be left, its outcome still makes a verdict.
    for (int at = 0; at < items.size(); ++at)
        if (!heard.at(at))
            settled(at, outcomes.at(at));
    m_started = engine.processesStarted();
    qCDebug(lcPluginHost, "scanned %d files in %d processes", int(items.size()), m_started);
}

void PluginScanner::serveWorker(const MakeApplication &makeApplication, const Inspect &inspect)
{
    ChildEngine::serve(makeApplication, [&inspect](const QByteArray &payload, const ChildChannel &channel) {
        QByteArray report;
        const Result result = inspect(QFile::decodeName(payload), channel.stepObserver(), &report);
        channel.sendResult(ScanOutcome::encodeResult(result, report));
    });
}

void PluginScanner::serveWorker(const MakeApplication &makeApplication, const HostSequence::Managers &managers,
                                const Report &report)
{
    const auto inspect = [&managers, &report](const QString &file, const StepObserver &onStep, QByteArray *out) {
        PluginLoader loader(file);
        loader.setStepObserver(onStep);
        // Without a loaded plug-in there is no api() to run, so the failure goes back with the
        // report left empty.
        if (const Result loaded = loader.load(); !loaded)
            return loaded;
        HostSequence sequence(managers);
        sequence.setStepObserver(onStep);
        const HostSequence::Outcome outcome = sequence.run(loader.api());
        // Made for a failed sequence too, and while the plug-in is still loaded.
        if (report)
            *out = report(file, outcome);
        // PluginLoader::unload() announces no step itself; told beforehand, the step is already
        // known if the plug-in's code ends the process while unloading.
        onStep("unload");
        loader.unload();
        if (outcome)
            return Result();
        return Result::failure(outcome.reason(), QStringLiteral("%1, in %2").arg(outcome.message(), outcome.step));
    };
    // Picks the overload taking an Inspect, so this is no recursion.
    serveWorker(makeApplication, inspect);
}

} // namespace LumoPluginHost
