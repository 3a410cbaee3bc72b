// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <QByteArray>

namespace LumoHost {

/**
 * A report as a run wrote it, kept in the scan cache beside the verdict it came from
 * (LumoPluginHost::ScanCache::keep()), so that a later run that finds the verdict writes the
 * same bytes again without reading the child's findings or writing them anew: the block of
 * one form (a JSON report's plug-in, a text report's block) and, before it, what the host
 * reads of a report besides (its file, result and step, the home page's tile, the
 * translation installed).
 */
class KeptReport
{
public:
    /** What is kept of report, written in a run's form as block. */
    static QByteArray write(const PluginReport &report, const QByteArray &block);
    /**
     * The report that kept holds, with PluginReport::rendered its block; false when kept is
     * no kept report.
     */
    static bool read(const QByteArray &kept, PluginReport *report);
};

} // namespace LumoHost
