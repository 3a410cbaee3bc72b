// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <LumoGui/lumo_message_notify.h>

#include <QObject>
#include <QVector>

namespace LumoHost {

/**
 * Hears the notifications that a plug-in raises through the GUI library's message
 * notification service while the host drives it. lumo-host does not link the GUI library:
 * the recorder finds the service in the copy that the plug-in brought into the process,
 * and hears nothing from a plug-in that brought none.
 */
class NotificationRecorder final : public QObject
{
    Q_OBJECT

public:
    NotificationRecorder();
    ~NotificationRecorder() override;

    /** Starts listening, when the GUI library is in the process; false when it is not. */
    bool listen();
    /** What was heard, oldest first. */
    QVector<PluginReport::Notification> notifications() const;

private slots:
    void record(const LUMOGUI::LumoMessageNotify::Notification &notification);

private:
    void *m_library = nullptr;
    QVector<PluginReport::Notification> m_notifications;
};

} // namespace LumoHost
