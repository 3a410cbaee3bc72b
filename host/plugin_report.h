// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/entry_values.h>
#include <LumoPluginHost/result.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/** What the host found in one plug-in file: its metadata, its plug-in object and its entry. */
struct PluginReport
{
    QString file;
    /** Success, or why it failed (the JSON report's "reason" is its key) and what was found. */
    LumoPluginHost::Result result;
    /** The step that failed ("CreateUI", "GetUI", the operation that threw); empty otherwise. */
    QString step;

    /** Whether the host could use the plug-in. */
    bool ok() const { return result.isOk(); }
    /** Marks the report failed as failure says. */
    void fail(const LumoPluginHost::Result &failure) { result = failure; }
    /** Marks the report failed for reason, with message. */
    void fail(LumoPluginHost::Reason why, const QString &message) { fail(LumoPluginHost::Result::failure(why, message)); }

    bool hasMetaData = false;
    QString iid;
    QString className;
    QStringList keys;
    QString qtVersion;
    bool debug = false;

    bool converted = false;
    QString pluginName;
    QString rightName;
    int managersTaken = 0;
    int mainManagerGetterCalls = 0;
    QString translation; // the .qm file installed for --lang, if any

    /** A notification that the plug-in raised while the host drove it. */
    struct Notification
    {
        QString kind; ///< "text", "picture", "record" or "file"
        QString lead; ///< empty for a text notification
        QString message;
    };
    QVector<Notification> notifications; ///< in the order raised

    bool hasEntry = false;
    LumoPluginHost::EntryValues entry;
    QString resolvedImage1; // absolute path inside the skin root, empty when not found
    QString resolvedImage2;

    /**
     * What was in force around the process that inspected the file, in one line
     * (Sandbox::Protections::describe(), or "none (--in-process)"); empty when no
     * plug-in code ran for it.
     */
    QString sandbox;

    /**
     * What a child found, as it wrote it (ChildReport): the members "entry", "metadata",
     * "notifications" and "plugin" of the JSON report, each at its place in the document,
     * empty when absent, which the JSON writer writes as they are. While any is set, the
     * fields above hold only what the host reads of a child's report: the entry's title and
     * description, resolvedImage1, translation and writtenNotifications.
     */
    QVector<QByteArray> written;
    /** With written: how many notifications it holds. */
    int writtenNotifications = 0;

    /**
     * The report as this run's form writes it, kept from an earlier run (KeptReport), which
     * the writer writes as it is; empty when the report is to be written. While it is set,
     * the fields hold only what the host reads beside it: file, result, step, the entry's
     * title and description, resolvedImage1, translation and writtenNotifications.
     */
    QByteArray rendered;

    /** How many notifications the plug-in raised. */
    int notificationCount() const
    {
        return written.isEmpty() && rendered.isEmpty() ? int(notifications.size()) : writtenNotifications;
    }
};

} // namespace LumoHost
