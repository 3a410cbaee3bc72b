// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The module's home-page entry as the contract gives it, untranslated, written once for
// every test that reads it.

#include <LumoPluginTestKit/host_sequence.h>

#include <QString>

namespace ExpectedEntry {

constexpr char WidgetName[] = "AlarmManagerUI";
constexpr char Title[] = "Event Config";
constexpr char Description[] = "alarm cfg details";
constexpr char ImagePath[] = "./Skin/theme1/homepage/alarmcfg.png";

/** The first of values that is not the module's, as "name: value"; empty when all are. */
inline QString difference(const LumoPluginHost::EntryValues &values)
{
    if (values.widgetName != WidgetName)
        return QStringLiteral("widget name: %1").arg(QString::fromStdString(values.widgetName));
    if (values.hasView)
        return QStringLiteral("view: not null");
    if (values.title != QLatin1String(Title))
        return QStringLiteral("title: %1").arg(values.title);
    if (values.description != QLatin1String(Description))
        return QStringLiteral("description: %1").arg(values.description);
    if (values.imagePath1 != QLatin1String(ImagePath) || values.imagePath2 != QLatin1String(ImagePath))
        return QStringLiteral("image paths: %1, %2").arg(values.imagePath1, values.imagePath2);
    if (!values.auxText1.isEmpty() || values.auxText1.isNull() || !values.auxText2.isEmpty() || values.auxText2.isNull())
        return QStringLiteral("aux texts: not empty, or null");
    if (values.hasIcon || values.hasAuxIcon1 || values.hasAuxIcon2)
        return QStringLiteral("icons: not null");
    if (values.auxDataValid)
        return QStringLiteral("aux data: valid");
    if (!values.auxFlag)
        return QStringLiteral("aux flag: false");
    return QString();
}

} // namespace ExpectedEntry
