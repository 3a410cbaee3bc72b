// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "inspection_reports.h"

#include "json_report_writer.h"
#include "text_report_writer.h"

#include <QFileInfo>

#include <cstdio>

namespace LumoHost {

namespace {

// An entry's tile, or a failed file's.
HomePageTile tileOf(const PluginReport &report)
{
    if (!report.ok())
        return HomePageTile::failed(TextReportWriter::escapeFileName(QFileInfo(report.file).fileName()),
                                    LumoPluginHost::reasonKey(report.result.reason()), report.step);
    return {report.entry.title, report.entry.description, report.resolvedImage1, report.notificationCount()};
}

} // namespace

InspectionReports::InspectionReports(const HostOptions &options, QString translationLocale)
    : m_options(options)
    , m_translationLocale(std::move(translationLocale))
    , m_err(stderr)
    , m_skin(options.skinRoots)
{
}

void InspectionReports::addOwn(PluginReport report)
{
    // Takes its place from the counter that reserve() also advances, so m_own stays sorted by
    // place, which writeOwnBefore() relies on.
    m_own.append({m_places++, std::move(report)});
}

int InspectionReports::reserve()
{
    return m_places++;
}

// Calls must come in ascending order of place: the host's own reports that precede this one go out
// first, and one already written cannot be moved behind a later call.
QByteArray InspectionReports::write(int place, const PluginReport &report)
{
    writeOwnBefore(place);
    return writeNow(report);
}

void InspectionReports::writeOwnBefore(int place)
{
    // m_nextOwn only moves forward, so each own report is written once. With own reports at places
    // 0 and 2 and a reserved place 1, write(1) puts out 0 first, and 2 waits for finish(), where
    // m_places is 3.
    for (; m_nextOwn < m_own.size() && m_own.at(m_nextOwn).place < place; ++m_nextOwn)
        writeNow(m_own.at(m_nextOwn).report);
}

QByteArray InspectionReports::writeNow(const PluginReport &report)
{
    m_allSucceeded = m_allSucceeded && report.ok();
    if (!report.ok())
        m_err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(report.file) << ": "
              << TextReportWriter::escape(report.result.message()) << "\n";
    if (report.ok() && !m_translationLocale.isEmpty() && report.translation.isEmpty())
        m_err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(report.file) << ": no translation for "
              << m_options.locale << ", showing the source texts\n";
    m_err.flush();
    // Only a page drawn shows the tiles.
    if (!m_options.screenshot.isEmpty() || m_options.show)
        m_tiles.append(tileOf(report));
    m_failures << LumoPluginHost::reasonKey(report.result.reason());
    // A report that already carries its rendered bytes is written as it is; only one without them
    // is rendered here.
    QByteArray block = report.rendered;
    if (block.isEmpty())
        block = m_options.json ? JsonReportWriter::inspectionInDocument(report)
                               : (TextReportWriter::inspection(report, m_skin) + QLatin1Char('\n')).toUtf8();
    if (!m_options.json) {
        m_out.write(block);
    } else {
        // Apart, not joined first: that would copy the whole block once more.
        if (m_written > 0)
            m_plugins.append(QByteArrayLiteral(",\n"));
        m_plugins.append(block);
    }
    // Counted after the separator is chosen, so the first block gets no comma before it.
    ++m_written;
    // Returned without the separator, so that a kept block can be written again at another
    // position in the list.
    return block;
}

bool InspectionReports::finish(const QJsonValue &sandbox)
{
    writeOwnBefore(m_places);
    if (!m_options.json)
        m_out.write(TextReportWriter::summary(m_failures));
    if (m_options.json) {
        QByteArray before;
        QByteArray after;
        QString kept;
        // The frame takes m_allSucceeded, which is settled only once the last report is written;
        // hence the JSON blocks are collected in m_plugins until now, while text went out at once.
        if (!JsonReportWriter::inspectionFrame(m_allSucceeded, m_written > 0, m_options.skinRoots, sandbox, &before,
                                               &after)) {
            m_err << LUMO_HOST_NAME ": cannot write the report: Qt wrote its frame in an unknown form\n";
            m_allSucceeded = false;
        } else {
            m_out.write(before);
            if (!m_plugins.writeTo(m_out, &kept)) {
                m_err << LUMO_HOST_NAME ": cannot write the report: " << kept << "\n";
                m_allSucceeded = false;
            }
            m_out.write(after);
        }
    }
    m_err << m_out.problem();
    m_err.flush();
    // A failed write to the output fails the run even when every plug-in succeeded.
    return m_allSucceeded && m_out.ok();
}

} // namespace LumoHost
