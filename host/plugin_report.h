// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace LumoHost {

/**
 * Why a plug-in failed: a stable key for scripts and tests, beside the message. The
 * JSON report carries it as "reason".
 */
namespace Reason {
constexpr char Missing[] = "missing";
constexpr char NotAFile[] = "not-a-file";
constexpr char Unreadable[] = "unreadable";
constexpr char NotAPlugin[] = "not-a-plugin";
constexpr char OtherQt[] = "other-qt";
constexpr char OtherPluginKind[] = "other-plugin-kind";
constexpr char UnresolvedSymbol[] = "unresolved-symbol";
constexpr char NoInstance[] = "no-instance";
constexpr char CannotLoad[] = "cannot-load";
constexpr char NoUi[] = "no-ui";
constexpr char NoWidget[] = "no-widget";
constexpr char Threw[] = "threw";
constexpr char Crashed[] = "crashed";
constexpr char Exited[] = "exited";
constexpr char TimedOut[] = "timed-out";
constexpr char BadReport[] = "bad-report";
} // namespace Reason

/** What the host found in one plug-in file: its metadata, its plug-in object and its entry. */
struct PluginReport
{
    QString file;
    bool ok = false;
    QString reason; // one of Reason, empty when ok
    QString error;

    /** Marks the report failed for reason, with message. */
    void fail(const char *failure, const QString &message)
    {
        ok = false;
        reason = QString::fromLatin1(failure);
        error = message;
    }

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

    bool hasEntry = false;
    QString widgetName;
    QString title;
    QString description;
    QString imagePath1;
    QString imagePath2;
    QString resolvedImage1; // absolute path inside the skin root, empty when not found
    QString resolvedImage2;
    QString auxText1;
    QString auxText2;
    QString auxData; // "invalid" when the variant is, else its type and text
    bool auxFlag = false;
    bool hasView = false;
    bool hasIcon = false;
    bool hasAuxIcon1 = false;
    bool hasAuxIcon2 = false;

    QJsonObject toJson() const;
    /**
     * The report that toJson wrote, for file; false when json is not one (a report
     * from a child process is checked before the host believes it).
     */
    static bool fromJson(const QJsonObject &json, const QString &file, PluginReport *report);
    /** The text report; the plug-in's texts with their control characters escaped. */
    QString toText() const;
};

/**
 * text on one line: line breaks, tabs and other control characters (terminal escapes)
 * written as escapes, so that no plug-in can forge lines of the host's reports.
 */
QString escapeControls(const QString &text);

} // namespace LumoHost
