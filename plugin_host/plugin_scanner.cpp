// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_cache.h>

#include "logging_p.h"
#include "scan_outcome_p.h"
#include "worker_channel_p.h"
#include "worker_pool_p.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace LumoPluginHost {

PluginScanner::PluginScanner(QString workerProgram, QStringList workerArguments)
    : m_program(std::move(workerProgram))
    , m_arguments(std::move(workerArguments))
    , m_jobs(defaultJobs())
{
}

void PluginScanner::setJobs(int jobs)
{
    // At least one worker: 0 or a negative number becomes 1.
    m_jobs = qMax(1, jobs);
}

void PluginScanner::setTimeout(int timeoutMs)
{
    m_timeoutMs = qMax(1, timeoutMs);
}

void PluginScanner::setMemoryLimit(qint64 bytes)
{
    m_memoryLimit = qMax<qint64>(0, bytes);
}

void PluginScanner::setFilesPerWorker(int files)
{
    m_filesPerWorker = qMax(1, files);
}

void PluginScanner::setKeepErrors(bool keep)
{
    m_keepErrors = keep;
}

void PluginScanner::setFirstFileOption(const QString &option)
{
    m_firstFileOption = option;
}

void PluginScanner::setCache(ScanCache *cache)
{
    // Only the pointer is stored, so the cache must live as long as scan() may use it. With null,
    // scan() inspects every file and remembers nothing.
    m_cache = cache;
}

int PluginScanner::defaultJobs()
{
    return WorkerPool::usableCores();
}

// Verdicts come back in the order of files. Cached ones are filled in at once; the rest go through
// the worker pool, and their outcomes are turned into verdicts and offered to the cache.
QVector<ScanVerdict> PluginScanner::scan(const QStringList &files)
{
    QVector<ScanVerdict> verdicts(files.size());
    QVector<QByteArray> items;
    QVector<int> inspected;
    for (int index = 0; index < files.size(); ++index) {
        if (m_cache && m_cache->lookup(files.at(index), &verdicts[index]))
            continue;
        items << QFile::encodeName(files.at(index));
        // Grows in step with items and maps an item back to its file. With three files and the
        // middle one cached, inspected is {0, 2}, so outcome 1 lands in verdicts[2].
        inspected << index;
    }
    // Reset before the early return, so that a scan answered wholly from the cache does not show
    // the count of an earlier one.
    m_started = 0;
    if (items.isEmpty())
        return verdicts;

    WorkerPool::Settings settings;
    settings.program = m_program;
    settings.arguments = m_arguments;
    // No more workers than items: 8 jobs for 3 files give 3. The list is not empty here, so at
    // least one is asked for.
    settings.workers = qMin(m_jobs, int(items.size()));
    settings.timeoutMs = m_timeoutMs;
    settings.itemsPerWorker = m_filesPerWorker;
    settings.memoryLimit = m_memoryLimit;
    settings.keepErrors = m_keepErrors;
    settings.firstItemOption = m_firstFileOption;
    WorkerPool pool(settings);
    const QVector<ChildRunner::Outcome> outcomes = pool.run(items);
    m_started = pool.workersStarted();
    qCDebug(lcPluginHost, "scanned %d files in %d processes, %d inspected again alone", int(items.size()), m_started,
            pool.itemsRunAlone());

    for (int at = 0; at < inspected.size(); ++at) {
        const QString &file = files.at(inspected.at(at));
        ScanVerdict verdict = ScanOutcome::verdict(file, outcomes.at(at), m_timeoutMs);
        if (verdict.ending == ScanVerdict::Ending::Reported) {
            Result result;
            QByteArray report;
            // The payload is what serveWorker() packed: the result and the inspector's report
            // together. It is unpacked into locals because verdict.report is still the input.
            if (ScanOutcome::readPayload(verdict.report, &result, &report)) {
                verdict.result = result;
                verdict.report = report;
            } else {
                verdict.ending = ScanVerdict::Ending::BadReport;
                verdict.report.clear();
                verdict.problem = QStringLiteral("an unreadable report");
                verdict.result = Result::failure(Reason::BadReport, QStringLiteral("the inspecting process gave no readable report"));
            }
        }
        // Comes after unpacking, so the cache receives the same verdict as the caller, failures
        // included.
        if (m_cache)
            m_cache->remember(verdict);
        verdicts[inspected.at(at)] = verdict;
    }
    return verdicts;
}

// The worker's side of scan(): it inspects firstFile, if given, then each item the channel hands
// over, and sends one result per file. It does not return to its caller.
void PluginScanner::serveWorker(const Inspect &inspect, const QString &firstFile)
{
    // Left standing to the end: an allocation that fails in an exit-time clean-up is still told.
    const WorkerChannel worker;
    const StepObserver onStep = worker.channel().stepObserver();
    auto serve = [&](const QString &file) {
        QByteArray report;
        const Result result = inspect(file, onStep, &report);
        worker.channel().sendResult(ScanOutcome::payload(result, report));
    };
    if (!firstFile.isEmpty())
        serve(firstFile);
    QByteArray item;
    // decodeName() undoes the encodeName() that scan() applied to the item.
    while (worker.next(&item))
        serve(QFile::decodeName(item));
    // The reports are out: the plug-ins' exit-time clean-ups run, and are judged, but
    // nothing of the application is torn down for nobody.
    std::fflush(nullptr);
    // std::exit() runs static destructors and exit handlers but does not unwind the stack, so
    // worker is still alive while they run. Returning instead would destroy it first.
    std::exit(0);
}

} // namespace LumoPluginHost
