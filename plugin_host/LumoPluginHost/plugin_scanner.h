// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/result.h>
#include <LumoPluginHost/scan_verdict.h>
#include <LumoPluginHost/step_observer.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace LumoPluginHost {

class ScanCache;

/**
 * Inspects plug-in files out of process before a host loads any, at nearly the cost of
 * doing it in process: a pool of worker processes (the host's own program, started with
 * the arguments it names, which calls serveWorker()), each inspecting files one after
 * another. Each worker runs in a process group of its own with a memory limit, and dies with
 * the host; each file has a time limit. A worker that crashes, exits, hangs or spoils its
 * report is ended with everything in its group, and replaced. A file that fails in a worker
 * that had inspected other files before is inspected again alone, in a process that exits
 * after it, and only that verdict counts: no plug-in is blamed for another's mess. When a
 * worker ends badly after its reports (a plug-in's exit-time clean-up crashed), each of its
 * files is inspected again alone. Workers are replaced after filesPerWorker() files: the
 * plug-ins they inspected stay mapped until then.
 *
 * With a ScanCache, a file whose verdict is remembered and that has not changed starts no
 * process at all.
 *
 * @code
 * // main(): the worker's side, before anything else
 * if (argc > 1 && std::strcmp(argv[1], "--scan-worker") == 0)
 *     LumoPluginHost::PluginScanner::serveWorker(inspectOneFile);
 * // the host's side
 * LumoPluginHost::ScanCache cache(stateFolder + "/plugins.cache", hostVersion);
 * cache.load();
 * LumoPluginHost::PluginScanner scanner(QCoreApplication::applicationFilePath(), {"--scan-worker"});
 * scanner.setCache(&cache);
 * for (const LumoPluginHost::ScanVerdict &verdict : scanner.scan(found.files))
 *     if (verdict.result) loadable << verdict.file;
 * QString error;
 * if (!cache.save(&error)) ...
 * @endcode
 */
class PluginScanner
{
public:
    /**
     * The worker's inspection of one file, in the worker process: file as named to scan(),
     * onStep to be told each step (its name goes to the host, which names it in a crash's
     * verdict); the host's own report into *report; success, or the refusal's reason.
     */
    using Inspect = std::function<Result(const QString &file, const StepObserver &onStep, QByteArray *report)>;

    /** The default time limit of one file, in milliseconds. */
    static constexpr int DefaultTimeoutMs = 20000;
    /** The default number of files a worker inspects before it is replaced. */
    static constexpr int DefaultFilesPerWorker = 64;

    /** A scanner whose workers are workerProgram (a path) run with workerArguments. */
    PluginScanner(QString workerProgram, QStringList workerArguments);

    /** Runs at most jobs workers at once (at least 1); by default defaultJobs(). */
    void setJobs(int jobs);
    /** The workers run at once. */
    int jobs() const { return m_jobs; }
    /** Gives each file timeoutMs to be inspected, and a worker as long to exit (default DefaultTimeoutMs). */
    void setTimeout(int timeoutMs);
    /**
     * Limits each worker's private writable memory (RLIMIT_DATA) to bytes, 0 for none
     * (the default); none in a build with AddressSanitizer.
     */
    void setMemoryLimit(qint64 bytes);
    /** Replaces a worker after files files (at least 1; 1 is a process per file). */
    void setFilesPerWorker(int files);
    /** The files a worker inspects before it is replaced. */
    int filesPerWorker() const { return m_filesPerWorker; }
    /** Keeps what the workers write to standard error in ScanVerdict::errors (off by default). */
    void setKeepErrors(bool keep);
    /**
     * Gives each worker its first file on its command line, after option ("--first-file"
     * FILE), where a process list shows it, instead of sending it; empty (the default) for
     * none. The worker program then passes it to serveWorker().
     */
    void setFirstFileOption(const QString &option);
    /** Looks every file up in cache first and remembers each new verdict there; null for none. */
    void setCache(ScanCache *cache);

    /**
     * Inspects every file in the workers (those that cache knows unchanged not at all);
     * a verdict for each, in the order of files.
     */
    QVector<ScanVerdict> scan(const QStringList &files);

    /** How many processes the last scan() started (0 when the cache knew every file). */
    int processesStarted() const { return m_started; }

    /** The cores this process may run on (its CPU affinity), at least 1. */
    static int defaultJobs();

    /**
     * The worker's side, called by the worker program before anything of a plug-in runs:
     * inspects each file that the host sends with inspect and reports it (firstFile first,
     * when the worker was given it on its command line: setFirstFileOption()), until the host
     * sends no more; then ends the process with std::exit(0), so that the plug-ins'
     * exit-time clean-ups run (and are judged) but nothing else is torn down.
     */
    [[noreturn]] static void serveWorker(const Inspect &inspect, const QString &firstFile = QString());

private:
    QString m_program;
    QStringList m_arguments;
    int m_jobs;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_memoryLimit = 0;
    int m_filesPerWorker = DefaultFilesPerWorker;
    bool m_keepErrors = false;
    QString m_firstFileOption;
    ScanCache *m_cache = nullptr;
    int m_started = 0;
};

} // namespace LumoPluginHost
