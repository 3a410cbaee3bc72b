// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "notification_recorder.h"

#include "logging.h"

#include <QMetaMethod>

#include <dlfcn.h>

namespace LumoHost {

namespace {

// LUMOGUI::LumoSingleton<LUMOGUI::LumoMessageNotify>::Instance(), which the library
// instantiates for every caller to share.
const char instanceSymbol[] = "_ZN7LUMOGUI13LumoSingletonINS_17LumoMessageNotifyEE8InstanceEv";
using InstanceFunction = LUMOGUI::LumoMessageNotify &(*)();

QString kindName(LUMOGUI::LumoMessageNotify::Kind kind)
{
    switch (kind) {
    case LUMOGUI::LumoMessageNotify::Kind::Picture:
        return QStringLiteral("picture");
    case LUMOGUI::LumoMessageNotify::Kind::Record:
        return QStringLiteral("record");
    case LUMOGUI::LumoMessageNotify::Kind::File:
        return QStringLiteral("file");
    case LUMOGUI::LumoMessageNotify::Kind::Text:
        break;
    }
    return QStringLiteral("text");
}

} // namespace

NotificationRecorder::NotificationRecorder() = default;

NotificationRecorder::~NotificationRecorder()
{
    // The signal's connection ends with this object, before the library is let go; a
    // thread of the plug-in still in record() is let finish before the vector goes.
    disconnect();
    const QMutexLocker lock(&m_mutex);
    if (m_library)
        dlclose(m_library);
}

bool NotificationRecorder::listen()
{
    // Only a library already in the process: the host brings in none of its own.
    m_library = dlopen("libLumoGui.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!m_library)
        return false;
    const auto instance = reinterpret_cast<InstanceFunction>(dlsym(m_library, instanceSymbol));
    if (!instance) {
        qCDebug(lcHost, "the GUI library has no message notification service");
        return false;
    }
    QObject *service = &instance();
    // By the signal's signature: the service's meta-object is the library's, not ours.
    const QMetaObject *serviceMeta = service->metaObject();
    const int signal = serviceMeta->indexOfSignal("notificationAdded(LUMOGUI::LumoMessageNotify::Notification)");
    const int slot = metaObject()->indexOfSlot("record(LUMOGUI::LumoMessageNotify::Notification)");
    if (signal < 0 || slot < 0)
        return false;
    return connect(service, serviceMeta->method(signal), this, metaObject()->method(slot), Qt::DirectConnection);
}

QVector<PluginReport::Notification> NotificationRecorder::notifications() const
{
    const QMutexLocker lock(&m_mutex);
    return m_notifications;
}

void NotificationRecorder::record(const LUMOGUI::LumoMessageNotify::Notification &notification)
{
    PluginReport::Notification heard{ kindName(notification.kind), notification.lead, notification.message };
    const QMutexLocker lock(&m_mutex);
    m_notifications.append(std::move(heard));
}

} // namespace LumoHost
