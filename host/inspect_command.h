// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"
#include "plugin_report.h"

#include <LumoPluginHost/plugin_scanner.h>
#include <LumoPluginHost/scan_verdict.h>
#include <plugin_host/sandbox_p.h>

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
    /** Hears the report of the file at index among those inspected. */
    using Reported = std::function<void(int index, PluginReport report)>;
    /**
     * Each file in a child of its own (PluginScanner), through the cache when there is one;
     * each report to reported in the order of files, as soon as it and every earlier one are in.
     */
    void inspectOutOfProcess(const QStringList &files, const Reported &reported, QString *cacheProblem) const;
    PluginReport reportOf(const LumoPluginHost::ScanVerdict &verdict) const;
    /** What is in force around each child with these options on this kernel. */
    LumoPluginHost::Sandbox::Protections protections() const;

    const HostOptions &m_options;
    QString m_translationLocale; // empty when the texts need no translation
};

} // namespace LumoHost
