// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include "child_runner_p.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoPluginHost {

/**
 * Runs many items (plug-in files, checks) in a few long-lived child processes, the workers,
 * each taking items one after another on the protocol of ChildRunner: every worker gets a
 * token of its own, and for each item it is sent it says "TOKEN step NAME" before each step
 * and "TOKEN result BASE64" once. A worker is set up as ChildRunner sets up its child (a
 * process group of its own, death with this thread, the memory limit) and reads its items,
 * one line of base64 each, on a descriptor of its own (WorkerChannel); the end of that
 * stream tells it to exit.
 *
 * Each item has its own time limit. A worker that crashes, exits, hangs or spoils its
 * protocol is killed with its group and replaced. The verdict on an item counts only when
 * nothing else ran in that worker, or when the worker then ended soundly:
 *   - an item that fails in a worker that ran other items before it is run again alone,
 *     in a worker of its own that exits after it, and only that verdict counts;
 *   - the items whose results a worker gave before it failed are run again (their
 *     process's end was never seen);
 *   - when a worker that ran several items ends badly after their results (an exit-time
 *     crash, a non-zero exit, a hang at exit), each of them is run again alone.
 * So an item's outcome is the one that ChildRunner would give it in a child of its own, and
 * no item is blamed for another's mess. A worker is replaced after itemsPerWorker items.
 * Workers start as the queue needs them: firstWorkers at once, another only while the
 * items waiting outnumber itemsPerStart for each worker taking them, up to workers.
 * Outcomes come back in the order of the items, whatever order the workers finish in.
 */
class WorkerPool
{
public:
    /** How the pool runs. */
    struct Settings
    {
        QString program;          ///< the worker's program
        QStringList arguments;    ///< and its arguments
        int workers = 1;          ///< at most this many workers at once
        int timeoutMs = 20000;    ///< each item's time limit (and a worker's to exit)
        int itemsPerWorker = 64;  ///< a worker is replaced after this many items; 1: a child per item
        int firstWorkers = 4; ///< this many workers start as soon as there are items for them
        /**
         * Beyond firstWorkers, another worker starts only while more than this many items
         * wait for each worker that takes them already (never more than workers at once).
         */
        int itemsPerStart = 20;
        qint64 memoryLimit = 0;   ///< RLIMIT_DATA of each worker, as ChildRunner::setMemoryLimit
        bool keepErrors = false;  ///< keep each worker's standard error in the item's Outcome::errors
        /**
         * When set, a worker's first item is not sent but given on its command line, after
         * this option, as a file name (QFile::decodeName), for it to be seen there.
         */
        QString firstItemOption;
    };

    explicit WorkerPool(Settings settings);

    /** Runs every item; the outcome of each, in the same order. */
    QVector<ChildRunner::Outcome> run(const QVector<QByteArray> &items);

    /** How many workers the last run() started, those that ran an item again alone too. */
    int workersStarted() const { return m_started; }
    /** How many items the last run() ran again alone. */
    int itemsRunAlone() const { return m_alone; }

    /** The cores that this process may run on (its affinity), at least 1. */
    static int usableCores();

private:
    Settings m_settings;
    int m_started = 0;
    int m_alone = 0;
};

} // namespace LumoPluginHost
