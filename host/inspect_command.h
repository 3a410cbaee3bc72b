// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"
#include "plugin_report.h"

namespace LumoHost {

/**
 * lumo-host's inspection: each plug-in file in a child process of its own (this program run
 * with --inspect-child), with a time limit, so that a plug-in that crashes, aborts, hangs or
 * exits fails alone, its report naming the cause and the step it was in; then the reports,
 * and the home page drawn into a file or shown in a window.
 */
class InspectCommand
{
public:
    explicit InspectCommand(const HostOptions &options);

    /** Inspects every plug-in and reports; the exit status. */
    int run() const;
    /** The child's side: inspects the one file and hands its report to the parent. */
    int runChild() const;

private:
    PluginReport inspectIsolated(const QString &file) const;

    const HostOptions &m_options;
    QString m_translationLocale; // empty when the texts need no translation
};

} // namespace LumoHost
