// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace LumoHost {

/**
 * The members of an inspection's JSON report, each named once, in one table: its key, its
 * kind and how it is read from and set in a PluginReport. What the plug-in's code answered
 * (the members "entry", "metadata", "notifications" and "plugin": its findings) is what a
 * child writes; the host's own members ("error", "file", "fileBytes", "ok", "reason") the
 * host writes beside them. Every JSON form of a report goes through the table: Qt's
 * indented form written by hand, a child's compact findings and their reading.
 */
class ReportFields
{
public:
    /** How many findings a report has, the size of PluginReport::written. */
    static constexpr int FindingCount = 4;

    /**
     * The report as Qt writes it indented, as an element at depth (its members one level
     * deeper); a child's PluginReport::written as it is.
     */
    static void write(QByteArray &out, const PluginReport &report, int depth);

    /** The findings of report, as an object that Qt writes compact ("{}" when there are none). */
    static QByteArray compactFindings(const PluginReport &report);
    /** Sets the findings of report from json, an object of findings; false when it holds anything else. */
    static bool readFindings(const QJsonObject &json, PluginReport *report);
    /**
     * Sets report->written from compact, an object of findings as compactFindings() writes
     * it, each finding written as Qt writes it indented for a report that is an element at
     * depth; false when compact is not such an object.
     */
    static bool indentFindings(const QByteArray &compact, int depth, PluginReport *report);
    /** Whether report has every finding that a success has (metadata, plug-in, entry). */
    static bool hasFindingsOfSuccess(const PluginReport &report);

    /** The entry's aux data as reports show it: its type and text, or invalid. */
    static QString auxData(const LumoPluginHost::EntryValues &entry,
                           const QString &invalid = QStringLiteral("invalid"));
    /**
     * A report's file, as every JSON report writes it: "file" with U+FFFD for each byte that
     * is not UTF-8 (as Qt decodes it), and then, for such a name alone, its bytes in base64
     * in "fileBytes".
     */
    static void insertFile(QJsonObject &json, const QString &file);
};

} // namespace LumoHost
