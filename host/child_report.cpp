// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "child_report.h"

#include "report_fields.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>

namespace LumoHost {

namespace {

constexpr quint8 formatVersion = 2;
// The depth of a plug-in's report in the inspection's document.
constexpr int documentDepth = 2;

} // namespace

QByteArray ChildReport::write(const PluginReport &report)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_12);
    out << formatVersion << report.entry.title << report.entry.description << report.resolvedImage1
        << report.translation << report.step << qint32(report.notifications.size())
        << ReportFields::compactFindings(report);
    return bytes;
}

bool ChildReport::read(const QByteArray &sent, bool json, PluginReport *report)
{
    QDataStream in(sent);
    in.setVersion(QDataStream::Qt_5_12);
    quint8 version = 0;
    PluginReport read;
    qint32 notifications = 0;
    QByteArray findings;
    in >> version >> read.entry.title >> read.entry.description >> read.resolvedImage1 >> read.translation >> read.step
        >> notifications >> findings;
    if (in.status() != QDataStream::Ok || !in.atEnd() || version != formatVersion || notifications < 0)
        return false;
    read.file = report->file;
    read.result = report->result;
    read.sandbox = report->sandbox;
    read.writtenNotifications = notifications;
    if (json) {
        if (!ReportFields::indentFindings(findings, documentDepth, &read))
            return false;
    } else {
        // The text report reads every finding, the ones read beside them too.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(findings, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()
            || !ReportFields::readFindings(document.object(), &read))
            return false;
    }
    // A report of success has everything that a success reads.
    if (read.ok() && !ReportFields::hasFindingsOfSuccess(read))
        return false;
    *report = read;
    return true;
}

} // namespace LumoHost
