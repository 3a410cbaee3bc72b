// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginContract/notification.h>

#include <LumoGui/lumo_message_notify.h>

namespace LumoPluginAPI {

// Routes the message to the process's one notification service by kind; picture, record and file
// notifications pass lead on ahead of message.
void ShowNotification(const QString &lead, const QString &message, NotificationKind kind)
{
    using Service = LUMOGUI::LumoSingleton<LUMOGUI::LumoMessageNotify>;
    switch (kind) {
    case PictureNotification:
        Service::Instance().AddPictureNotification(lead, message);
        break;
    case RecordNotification:
        Service::Instance().AddRecordNotification(lead, message);
        break;
    case FileNotification:
        Service::Instance().AddFileNotification(lead, message);
        break;
    // Every other kind, even a value the enumeration does not name, becomes a text notification,
    // which takes message alone, so lead is dropped.
    default:
        Service::Instance().AddTextNotification(message);
        break;
    }
}

} // namespace LumoPluginAPI
