// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "kept_report.h"

#include <plugin_host/record_reader_p.h>
#include <plugin_host/record_writer_p.h>

namespace LumoHost {

namespace {

constexpr quint8 formatVersion = 1;

} // namespace

QByteArray KeptReport::write(const PluginReport &report, const QByteArray &block)
{
    QByteArray bytes;
    LumoPluginHost::RecordWriter out(&bytes);
    out << formatVersion << report.file << report.result.reasonKey() << report.result.message() << report.step
        << report.entry.title << report.entry.description << report.resolvedImage1 << report.translation
        << qint32(report.notificationCount()) << block;
    return bytes;
}

bool KeptReport::read(const QByteArray &kept, PluginReport *report)
{
    LumoPluginHost::RecordReader in(kept);
    quint8 version = 0;
    PluginReport read;
    QString key;
    QString message;
    qint32 notifications = 0;
    in >> version >> read.file >> key >> message >> read.step >> read.entry.title >> read.entry.description
        >> read.resolvedImage1 >> read.translation >> notifications >> read.rendered;
    const LumoPluginHost::Reason reason = LumoPluginHost::reasonFromKey(key);
    if (!in.atEnd() || version != formatVersion || notifications < 0
        || read.rendered.isEmpty() || (reason == LumoPluginHost::Reason::None) != key.isEmpty())
        return false;
    if (reason != LumoPluginHost::Reason::None)
        read.result = LumoPluginHost::Result::failure(reason, message);
    read.writtenNotifications = notifications;
    *report = read;
    return true;
}

} // namespace LumoHost
