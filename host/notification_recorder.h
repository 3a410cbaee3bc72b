// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <LumoGui/lumo_message_notify.h>

#include <QMutex>
#include <QObject>
#include <QVector>

namespace LumoHost {

/**
 * Hears the notifications that a plug-in raises through the GUI library's message
 * notification service while the host drives it. lumo-host does not link the GUI library:
 * the recorder finds the service in the copy that the plug-in brought into the process,
 * and hears nothing from a plug-in that brought none.
 *
 * The service announces each notification on the thread that raised it, and may be called
 * from any thread: the recorder keeps every one it hears, once, in the order each thread
 * raised them.
 */
class NotificationRecorder final : public QObject
{
    Q_OBJECT

public:
    NotificationRecorder();
    ~NotificationRecorder() override;

    /** Starts listening, when the GUI library is in the process; false when it is not. */
    bool listen();
    /** What was heard so far, oldest first. */
    QVector<PluginReport::Notification> notifications() const;

private slots:
    void record(const LUMOGUI::LumoMessageNotify::Notification &notification);

private:
    void *m_library = nullptr;
    // The plug-in's threads record while the host's reads.
    mutable QMutex m_mutex;
    QVector<PluginReport::Notification> m_notifications;
};

} // namespace LumoHost
