// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "home_page_renderer.h"
#include "host_options.h"
#include "inspection_reports.h"
#include "plugin_inspector.h"
#include "plugin_report.h"
#include "plugin_search.h"

#include <LumoPluginHost/crash_journal.h>
#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_verdict.h>
#include <plugin_host/child_engine_p.h>

#include <QStringList>
#include <QVector>

#include <functional>

namespace LumoHost {

/**
 * lumo-host's inspection: each plug-in file out of process, in a child of its own forked by
 * a fork server (this program run with --inspect-worker; --jobs children at once), confined
 * and with a time limit, so that a plug-in that crashes, aborts, hangs or exits fails alone,
 * its report naming the cause and the step it was in; then the reports, and the home page
 * drawn into a file or shown in a window.
 */
class InspectCommand
{
public:
    explicit InspectCommand(const HostOptions &options);

    /** Inspects every plug-in and reports; the exit status. */
    int run() const;
    /**
     * The fork server's side (--inspect-worker), before any application exists: each child
     * builds its application with makeApplication, reads the options from its command line,
     * inspects the file that the parent sent and hands over its report.
     */
    [[noreturn]] static void serve(const LumoPluginHost::PluginScanner::MakeApplication &makeApplication);

private:
    /** A file that is inspected: its place among the reports, and what PluginSearch found of it. */
    struct Inspected
    {
        int place;
        PluginSearch::Found found;
    };
    /**
     * What runs plug-ins in this process, and the journal of those that took a run in process
     * down: null when this run neither runs nor shows one (--in-process, --show).
     */
    struct InProcess
    {
        const PluginInspector &inspector;
        LumoPluginHost::CrashJournal *journal;
        QString journalProblem; ///< why the journal could not be written; empty when it could
    };
    /**
     * Hears the report of the file at index among those inspected; when kept is not null,
     * sets it to what the scan cache keeps of the report as written (KeptReport).
     */
    using Reported = std::function<void(int index, PluginReport report, QByteArray *kept)>;

    /**
     * The files of found to inspect; the host's own report, in reports, of each that no
     * child need inspect: a folder or file that cannot be opened, and (out of process) one
     * that is surely no ELF file, which inProcess refuses without loading anything, and one
     * that took an earlier run down.
     */
    QVector<Inspected> sortOut(const QVector<PluginSearch::Found> &found, const InProcess &inProcess,
                               InspectionReports &reports) const;
    /**
     * Inspects each file, with inProcess or each in a child, and writes its report to reports,
     * sandbox naming what was in force around it; *cacheProblem says why the cache could not
     * be written.
     */
    void inspect(const QVector<Inspected> &inspected, InProcess &inProcess, const QString &sandbox,
                 InspectionReports &reports, QString *cacheProblem) const;
    /**
     * Each file in a child of its own (PluginScanner), through the cache when there is one;
     * each report to reported in the order of files, as soon as it and every earlier one are in.
     * A verdict from the cache comes with the report that an earlier run wrote of it in this
     * run's form, when there is one, which is written again as it is.
     */
    void inspectOutOfProcess(const QStringList &files, const Reported &reported, QString *cacheProblem) const;
    PluginReport reportOf(const LumoPluginHost::ScanVerdict &verdict) const;
    /** How each child is run: the fork server's command line, the jobs, the limits and the sandbox. */
    LumoPluginHost::ChildEngine::Settings childSettings() const;
    /** Draws the home page of tiles into --screenshot's file and shows it with --show; the exit status. */
    int showPage(const QVector<HomePageTile> &tiles, bool allSucceeded) const;

    const HostOptions &m_options;
    QString m_translationLocale; // empty when the texts need no translation
};

} // namespace LumoHost
