// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/result.h>
#include <LumoPluginHost/step_observer.h>

#include <QString>
#include <QVector>

#include <functional>
#include <vector>

namespace LumoPluginHost {

/**
 * Crash memory for a host that loads plug-ins in its own process: a plug-in that took the
 * host down is not loaded again on the next start. The host marks a plug-in in the journal
 * (begin()) before it loads it, tells it each step of the load and the sequence
 * (stepObserver()), and clears the mark when it is done with the plug-in (finish()). A mark
 * that a later start finds, left by a process that no longer runs, is a plug-in that never
 * finished: refusal() refuses it with Reason::CrashedBefore, naming the step it was in, until
 * its file changes (another build: its path, device, inode, size or modification time; not
 * its status-change time, which a link to it changes) or the host lets it run again
 * (forget(), or the journal's line or file removed).
 *
 * The journal is a small text file, by default in the host's state folder (defaultFile()).
 * Every change is read, changed and written whole under a lock of its folder, through a
 * QSaveFile, so that hosts that share the journal keep each other's marks, and a host that
 * dies while writing leaves the journal as it was. A mark of a process that still runs is
 * that host's plug-in at work, not a crash; where the process's start cannot be read (no
 * /proc), no mark is taken for a running host's. A file in the journal's place that cannot
 * be read, or is no journal (a torn line or an empty file aside), is never written over. A
 * write that fails is the host's failure: the call that made it answers false with why.
 *
 * Only the host's own crash or exit with a plug-in marked counts: a host stopped by a signal
 * (SIGHUP at logout, SIGINT from Ctrl-C, SIGTERM at shutdown) calls endedBySignal() from its
 * handler of it, and its mark then refuses nothing.
 */
class CrashJournal final
{
public:
    /** A plug-in that an earlier run left marked. */
    struct Mark
    {
        QString file; ///< its path, canonical
        QString step; ///< the step it was in (as a StepObserver heard it), empty before the first
        qint64 pid = 0; ///< the process that ran it
    };

    /** The journal kept in file. */
    explicit CrashJournal(QString file = defaultFile());
    ~CrashJournal();
    CrashJournal(const CrashJournal &) = delete;
    CrashJournal &operator=(const CrashJournal &) = delete;

    /**
     * The journal's file in the application's state folder, as the XDG base directories name
     * it: $XDG_STATE_HOME/APP/crash-journal, or ~/.local/state/APP/crash-journal without the
     * variable, where APP is QCoreApplication::applicationName().
     */
    static QString defaultFile();

    /** The journal's file. */
    QString fileName() const { return m_file; }

    /**
     * Reads what earlier runs left in the journal, for refusal() and crashed(). A missing
     * journal is an empty one, and true. Lines that cannot be read (a torn or foreign file)
     * are skipped: false, with why in problem (if given), and the marks that could be read.
     */
    bool load(QString *problem = nullptr);

    /** The plug-ins that load() found marked by processes that are gone, and unchanged since. */
    QVector<Mark> crashed() const;

    /**
     * Success, or Reason::CrashedBefore when plugin took the host down in an earlier run
     * and is unchanged since: the message names the step it was in and the journal.
     */
    Result refusal(const QString &plugin) const;

    /**
     * Marks plugin as running in this process, before its first step, replacing the mark
     * that an earlier run of it left. False, with why in error, when the journal cannot be
     * written: the host then runs a plug-in that the journal would not remember.
     */
    bool begin(const QString &plugin, QString *error = nullptr);

    /**
     * Records name as the step that the plug-in begin() marked is in; nothing when none is
     * marked or the step is the one recorded. False, with why, when the journal cannot be
     * written (finish() answers false then too).
     */
    bool step(const char *name, QString *error = nullptr);

    /**
     * The observer that records each step (step()), to hand to PluginLoader::setStepObserver()
     * and the host's sequence. It refers to this journal, which must outlive it.
     */
    StepObserver stepObserver();

    /**
     * Clears the mark of begin(): the plug-in finished. False, with why, when the journal
     * could not be written, now or at a step since begin().
     */
    bool finish(QString *error = nullptr);

    /** Lets plugin run again: every mark of it goes from the journal. False, with why, when it cannot be written. */
    bool forget(const QString &plugin, QString *error = nullptr);

    /**
     * Says that a signal ends this process: the mark of the last begin() in it, when it is
     * not finished, is then no crash. For the host's handler of the signals that end it;
     * async-signal-safe (it only creates a file beside the journal, named at begin()).
     */
    static void endedBySignal();

private:
    struct Record;
    using Change = std::function<void(std::vector<Record> &)>;
    bool update(const Change &change, QString *error);

    QString m_file;
    std::vector<Record> m_loaded;
    std::vector<Record> m_running; // at most one: the mark of begin()
    QString m_stepError;
};

} // namespace LumoPluginHost
