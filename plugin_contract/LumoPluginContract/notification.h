// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

#include <cstdint>

namespace LumoPluginAPI {

/** Kind of a notification; every value other than those below raises a text notification. */
using NotificationKind = std::int32_t;

constexpr NotificationKind PictureNotification = 2;
constexpr NotificationKind RecordNotification = 3;
constexpr NotificationKind FileNotification = 4;

/**
 * Raises one notification through the GUI library's message notification service.
 * Picture, record and file notifications carry lead and message, in that order;
 * a text notification carries the message only. The texts are passed on unchanged.
 */
void ShowNotification(const QString &lead, const QString &message, NotificationKind kind);

} // namespace LumoPluginAPI
