// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "program_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

/** What a run of lumo-host wrote, read as its user reads it. */
namespace HostReport {

/** The plug-ins' reports in run's JSON report; none when it wrote no JSON report. */
inline QJsonArray plugins(const ProgramRun::Result &run)
{
    return QJsonDocument::fromJson(run.out).object().value(QStringLiteral("plugins")).toArray();
}

/** The report of the only plug-in in run's JSON report; empty unless it holds exactly one. */
inline QJsonObject onlyPlugin(const ProgramRun::Result &run)
{
    const QJsonArray reports = plugins(run);
    return reports.size() == 1 ? reports.first().toObject() : QJsonObject();
}

/** The number in the host's diagnostic "N processes started" (--verbose); -1 without it. */
inline int processesStarted(const ProgramRun::Result &run)
{
    static const QRegularExpression started(QStringLiteral("(\\d+) processes started"));
    const QRegularExpressionMatch match = started.match(QString::fromUtf8(run.err));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace HostReport
