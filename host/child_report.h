// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <QByteArray>

namespace LumoHost {

/**
 * What a child that inspected one plug-in hands its parent, once, besides the result that
 * the host library carries (ScanVerdict::result): the plug-in's findings as the child wrote
 * them (ReportFields::compactFindings()), and beside them what the parent reads of them, the
 * home page's tile, the installed translation and the step that failed. The parent writes the findings of a JSON
 * report as they came; only a text report reads them whole.
 */
class ChildReport
{
public:
    /** What the child sends of report. */
    static QByteArray write(const PluginReport &report);
    /**
     * Sets the findings of report from what a child sent: as written members for a JSON
     * report (json), or every field for a text one. report's result must be set: a success
     * without the findings of one is no report. False when sent is no child's report.
     */
    static bool read(const QByteArray &sent, bool json, PluginReport *report);
};

} // namespace LumoHost
