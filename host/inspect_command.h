// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"
#include "plugin_report.h"

#include <LumoPluginHost/scan_verdict.h>

#include <QStringList>
#include <QVector>

namespace LumoHost {

/**
 * lumo-host's inspection: each plug-in file out of process, in a pool of workers (this
 * program run with --inspect-worker, --jobs at once) or, with --jobs 1, in a child process of
 * its own (--inspect-child), with a time limit, so that a plug-in that crashes, aborts, hangs
 * or exits fails alone, its report naming the cause and the step it was in; then the reports,
 * and the home page drawn into a file or shown in a window.
 */
class InspectCommand
{
public:
    explicit InspectCommand(const HostOptions &options);

    /** Inspects every plug-in and reports; the exit status. */
    int run() const;
    /** The child's side: inspects the one file, hands its report to the parent and exits. */
    [[noreturn]] void runChild() const;
    /** The worker's side: inspects each file that the parent sends, then exits. */
    [[noreturn]] void runWorker() const;

private:
    PluginReport inspectIsolated(const QString &file) const;
    /** Each file in the pool of workers (PluginScanner), through the cache when there is one. */
    QVector<PluginReport> inspectPooled(const QStringList &files, QString *cacheProblem) const;
    PluginReport reportOf(const LumoPluginHost::ScanVerdict &verdict) const;

    const HostOptions &m_options;
    QString m_translationLocale; // empty when the texts need no translation
};

} // namespace LumoHost
