// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginHost/result.h>
#include <LumoPluginHost/scan_verdict.h>
#include <LumoPluginHost/step_observer.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace LumoPluginHost {

class ScanCache;

/**
 * Inspects plug-in files out of process before a host loads any, at nearly the cost of
 * doing it in process: every file in a fresh process of its own, forked by a fork server
 * (the host's own program, started once a scan with the arguments it names, which calls
 * serveWorker() before it builds any application). No process ever runs the code of two
 * plug-ins, so no plug-in is blamed for another's mess, nor changes another's verdict.
 * Each process runs in a process group of its own, confined (see setSandbox()), with a
 * memory limit and a time limit, and dies with the host; whatever a plug-in starts, in a
 * group or session of its own too, is ended and reaped before its verdict, and when the
 * host dies.
 *
 * With a ScanCache, a file whose verdict is remembered and that has not changed starts no
 * process at all.
 *
 * @code
 * int main(int argc, char **argv)
 * {
 *     // The fork server, before any application or thread exists: the host's whole
 *     // sequence on each file, with the host's managers.
 *     if (argc > 1 && std::strcmp(argv[1], "--scan-worker") == 0)
 *         LumoPluginHost::PluginScanner::serveWorker(
 *             [&] { return std::make_unique<QGuiApplication>(argc, argv); }, {&mainManager, &deviceFunctions});
 *     QGuiApplication app(argc, argv);
 *     LumoPluginHost::PluginScanner scanner(QCoreApplication::applicationFilePath(), {"--scan-worker"});
 *     LumoPluginHost::ScanCache cache(stateFolder + "/plugins.cache", hostVersion + scanner.cacheContext());
 *     cache.load();
 *     scanner.setCache(&cache);
 *     for (const LumoPluginHost::ScanVerdict &verdict : scanner.scan(found.files))
 *         if (verdict.result) loadable << verdict.file;
 *     QString error;
 *     if (!cache.save(&error)) ...
 * }
 * @endcode
 */
class PluginScanner
{
public:
    /**
     * The inspection of one file, in the process made for it: file as named to scan(),
     * onStep to be told each step (its name goes to the host, which names it in a crash's
     * verdict); the host's own report into *report; success, or the refusal's reason.
     */
    using Inspect = std::function<Result(const QString &file, const StepObserver &onStep, QByteArray *report)>;
    /**
     * Builds the application that an inspection needs (a QGuiApplication for icons, say), in
     * each file's process once it is confined; what it returns stands until the process ends.
     */
    using MakeApplication = std::function<std::unique_ptr<QCoreApplication>()>;
    /**
     * Makes the host's report of one file from what its whole sequence found (the entry,
     * the plug-in's names), in the file's process, once the sequence ran.
     */
    using Report = std::function<QByteArray(const QString &file, const HostSequence::Outcome &outcome)>;

    /** The default time limit of one file, in milliseconds. */
    static constexpr int DefaultTimeoutMs = 20000;

    /** A scanner whose fork server is workerProgram (a path) run with workerArguments. */
    PluginScanner(QString workerProgram, QStringList workerArguments);

    /** Runs at most jobs files at once (at least 1); by default defaultJobs(). */
    void setJobs(int jobs);
    /** The files inspected at once. */
    int jobs() const { return m_jobs; }
    /** Gives each file timeoutMs to be inspected (default DefaultTimeoutMs). */
    void setTimeout(int timeoutMs);
    /**
     * Limits the private writable memory of each file's process (RLIMIT_DATA) to bytes, 0
     * for none (the default); none in a build with AddressSanitizer.
     */
    void setMemoryLimit(qint64 bytes);
    /** Keeps what the processes write to standard error in ScanVerdict::errors (off by default). */
    void setKeepErrors(bool keep);
    /**
     * Confines each file's process (on by default): its own scratch folder as its home,
     * writes there only, reads of the system's files, the plug-in's folder and the paths
     * named by setReadable() only, no network, no signals outside its own processes, as far
     * as the running kernel offers; off, only the limits on memory and file sizes.
     */
    void setSandbox(bool enabled);
    /** Folders and files that every inspection may read besides the plug-in's own folder (a skin's root, say). */
    void setReadable(const QStringList &paths);
    /** Looks every file up in cache first and remembers each new verdict there; null for none. */
    void setCache(ScanCache *cache);

    /**
     * Inspects every file in a process of its own (those that cache knows unchanged not at
     * all); a verdict for each, in the order of files.
     */
    QVector<ScanVerdict> scan(const QStringList &files);

    /** Hears the verdict of the file at index among those given to scan(). */
    using Verdicts = std::function<void(int index, const ScanVerdict &verdict)>;
    /**
     * Inspects every file as scan() does, and tells verdicts each file's verdict in the order
     * of files, as soon as it and every one before it are known: only the verdicts that wait
     * for an earlier one are held, so that a host can write each report out as it comes.
     */
    void scan(const QStringList &files, const Verdicts &verdicts);

    /** How many processes the last scan() started to inspect files (0 when the cache knew every file). */
    int processesStarted() const { return m_started; }

    /** What is in force around each file's process, on this kernel, with these settings: one line. */
    QString protections() const;

    /**
     * What decides a verdict besides the file and the host's own options, for a ScanCache's
     * context: the protections() in force, and the environment that shapes loading (every
     * LD_ variable and GLIBC_TUNABLES, which the loader reads) or that passes into a child.
     */
    QByteArray cacheContext() const;

    /** The cores this process may run on (its CPU affinity), at least 1. */
    static int defaultJobs();

    /**
     * The fork server's side, called by the worker program first thing in main(), before it
     * builds any application or starts any thread: for each file that the host sends, forks
     * a process that builds its application with makeApplication, inspects the file with
     * inspect and reports it, then ends with std::exit(0), so that the plug-in's exit-time
     * clean-ups run (and are judged). Exits once the host sends no more. Called in a process
     * that has an application or a second thread already, it says so on standard error and
     * exits with 1.
     */
    [[noreturn]] static void serveWorker(const MakeApplication &makeApplication, const Inspect &inspect);

    /**
     * The fork server's side, as serveWorker() above, with the library's inspection: each
     * file's process loads the file with PluginLoader and runs the whole HostSequence on it,
     * with managers (objects of the host program, which each process has a copy of), naming
     * every step to the host, then unloads it. So a plug-in that crashes, hangs or exits in
     * CreateUI, GetWidget or a read of its entry fails the scan with that step named, as one
     * that throws or builds no UI object does ("the plug-in built no UI object, in GetUI").
     * The verdict's report is what report makes of the outcome (empty without it, and when
     * the file did not load).
     */
    [[noreturn]] static void serveWorker(const MakeApplication &makeApplication,
                                         const HostSequence::Managers &managers, const Report &report = {});

private:
    QString m_program;
    QStringList m_arguments;
    int m_jobs;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_memoryLimit = 0;
    bool m_keepErrors = false;
    bool m_sandbox = true;
    QStringList m_readable;
    ScanCache *m_cache = nullptr;
    int m_started = 0;
};

} // namespace LumoPluginHost
