// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoGui/lumo_message_notify.h>

namespace LUMOGUI {

template class LumoSingleton<LumoMessageNotify>;

void LumoMessageNotify::AddTextNotification(const QString &message)
{
    add(Kind::Text, QString(), message);
}

void LumoMessageNotify::AddPictureNotification(const QString &lead, const QString &message)
{
    add(Kind::Picture, lead, message);
}

void LumoMessageNotify::AddRecordNotification(const QString &lead, const QString &message)
{
    add(Kind::Record, lead, message);
}

void LumoMessageNotify::AddFileNotification(const QString &lead, const QString &message)
{
    add(Kind::File, lead, message);
}

QVector<LumoMessageNotify::Notification> LumoMessageNotify::Notifications() const
{
    QMutexLocker lock(&m_mutex);
    return m_notifications;
}

void LumoMessageNotify::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_notifications.clear();
}

namespace {

// A QString made from a literal (QStringLiteral) shares text that lives in the file of
// the plug-in that made it, and a copy of the QString still points there. The service
// outlives the plug-ins that notify, so it keeps texts of its own.
QString ownCopy(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

} // namespace

void LumoMessageNotify::add(Kind kind, const QString &lead, const QString &message)
{
    const Notification notification{kind, ownCopy(lead), ownCopy(message)};
    {
        QMutexLocker lock(&m_mutex);
        m_notifications.append(notification);
    }
    emit notificationAdded(notification);
}

} // namespace LUMOGUI
