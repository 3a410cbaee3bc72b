// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <QString>
#include <QStringList>

namespace LumoHost {

/**
 * Inspects each plug-in file in a child process of its own (this program run with
 * --inspect-child), with a time limit, so that a plug-in that crashes, aborts, hangs
 * or exits fails alone: its report names the cause and the step it was in.
 *
 * The child speaks a line protocol on a descriptor of its own (its standard output at
 * start, kept apart from the plug-in's own output): "step NAME" before each step, then
 * once "report BASE64", the JSON report, each line behind a random token that the parent
 * gives only to it. The parent believes a report only when every line carries the token
 * and is well formed, and the report is a complete one of that file.
 */
class IsolatedInspector
{
public:
    /** program runs the child; childArguments go to it before the file; timeoutMs bounds each child. */
    IsolatedInspector(QString program, QStringList childArguments, int timeoutMs);

    PluginReport inspect(const QString &file) const;

    /** What a child writes for one step. */
    static QByteArray stepLine(const char *step);
    /** What a child writes for its report. */
    static QByteArray reportLine(const PluginReport &report);

private:
    QString m_program;
    QStringList m_childArguments;
    int m_timeoutMs;
};

} // namespace LumoHost
