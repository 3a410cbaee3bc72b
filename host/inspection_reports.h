// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "home_page_renderer.h"
#include "host_options.h"
#include "plugin_report.h"
#include "report_output.h"
#include "spilled_text.h"

#include <LumoPluginHost/skin_resolver.h>

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

namespace LumoHost {

/**
 * The reports of an inspection, in the order of their files: each is written as soon as it
 * and every earlier one are in, so that memory holds only those that wait for an earlier
 * one (in JSON the plug-ins wait in a SpilledText, since whether all were fine comes before
 * them). A failure, and a missing translation, is also said on standard error. Made before
 * the first report: see ReportOutput.
 */
class InspectionReports final
{
public:
    /** Reports as options ask; translationLocale is empty when the texts need no translation. */
    InspectionReports(const HostOptions &options, QString translationLocale);

    /** The host's own report of the next file, which no child inspects. */
    void addOwn(PluginReport report);
    /** Keeps the next place for a file that is inspected; its place, for write(). */
    int reserve();
    /**
     * Writes the report of the file at place, after the host's own reports before it; the
     * report's block as written (PluginReport::rendered when it is set), without what
     * separates it from the others.
     */
    QByteArray write(int place, const PluginReport &report);

    /**
     * Writes the host's own reports after the last inspected one, then the JSON document
     * around the plug-ins, sandbox in its frame; says on standard error what could not be
     * written. Whether every report was fine and everything went out.
     */
    bool finish(const QJsonValue &sandbox);

    /**
     * The home page's tiles, one for each report (an entry's, or a failed file's), in order,
     * for a run that draws the page (--screenshot, --show).
     */
    const QVector<HomePageTile> &tiles() const { return m_tiles; }

private:
    struct Own
    {
        int place;
        PluginReport report;
    };

    void writeOwnBefore(int place);
    QByteArray writeNow(const PluginReport &report);

    const HostOptions &m_options;
    const QString m_translationLocale;
    QTextStream m_err;
    const LumoPluginHost::SkinResolver m_skin; // names what was searched for an image not found
    ReportOutput m_out;
    SpilledText m_plugins;
    QVector<HomePageTile> m_tiles;
    QStringList m_failures; // each report's reason key, empty for a fine one
    QVector<Own> m_own;
    int m_nextOwn = 0;
    int m_places = 0;
    int m_written = 0;
    bool m_allSucceeded = true;
};

} // namespace LumoHost
