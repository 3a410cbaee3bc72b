// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "lumo_singleton.h"
#include "lumogui_global.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

namespace LUMOGUI {

/**
 * The message notification service: keeps every notification it is given, in
 * order, with texts of its own (never shared with the caller's, which may live in a
 * plug-in that is unloaded later), and announces each new one. Reached through
 * LumoSingleton<LumoMessageNotify>::Instance(). Safe to call from any thread;
 * notificationAdded is emitted on the caller's thread.
 */
class LUMOGUI_EXPORT LumoMessageNotify : public QObject
{
    Q_OBJECT

public:
    /** The four kinds of notification. */
    enum class Kind { Text, Picture, Record, File };
    Q_ENUM(Kind)

    /** One notification as the service keeps it. */
    struct Notification
    {
        /** Which of the four operations raised it. */
        Kind kind;
        /** Lead text; empty for text notifications, which carry the message only. */
        QString lead;
        /** The message text. */
        QString message;
    };

    /** Raises a text notification carrying message. */
    void AddTextNotification(const QString &message);
    /** Raises a picture notification of lead and message, in that order. */
    void AddPictureNotification(const QString &lead, const QString &message);
    /** Raises a record notification of lead and message, in that order. */
    void AddRecordNotification(const QString &lead, const QString &message);
    /** Raises a file notification of lead and message, in that order. */
    void AddFileNotification(const QString &lead, const QString &message);

    /** Every notification so far, oldest first. */
    QVector<Notification> Notifications() const;
    /** Forgets the notifications kept so far. */
    void Clear();

signals:
    /** Announces each new notification, on the thread that raised it. */
    void notificationAdded(const LUMOGUI::LumoMessageNotify::Notification &notification);

private:
    friend class LumoSingleton<LumoMessageNotify>;
    LumoMessageNotify() = default;

    void add(Kind kind, const QString &lead, const QString &message);

    mutable QMutex m_mutex;
    QVector<Notification> m_notifications;
};

// The one instance lives in this library, whichever plug-in asks for it.
extern template class LUMOGUI_EXPORT LumoSingleton<LumoMessageNotify>;

} // namespace LUMOGUI

Q_DECLARE_METATYPE(LUMOGUI::LumoMessageNotify::Notification)
