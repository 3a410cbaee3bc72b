// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/step_observer.h>

#include <QString>

#include <string>

namespace LumoPluginAPI {
class IAbstractWidget;
}

namespace LumoPluginHost {

/**
 * The 13 descriptor values of a widget, as a host reads them to show its entry. The texts
 * are the host's own copies and the icons and free data are described, not kept, so that
 * the values stay readable after the plug-in has been unloaded.
 */
struct EntryValues
{
    std::string widgetName;    ///< GetWidgetName
    bool hasView = false;      ///< GetView gave non-null
    QString title;             ///< GetTitle
    bool hasIcon = false;      ///< GetIcon gave a non-null icon
    QString description;       ///< GetDescription
    QString imagePath1;        ///< GetImagePath1
    QString imagePath2;        ///< GetImagePath2
    QString auxText1;          ///< GetAuxText1
    bool hasAuxIcon1 = false;  ///< GetAuxIcon1 gave a non-null icon
    QString auxText2;          ///< GetAuxText2
    bool hasAuxIcon2 = false;  ///< GetAuxIcon2 gave a non-null icon
    bool auxDataValid = false; ///< GetAuxData gave a valid variant
    QString auxData;           ///< GetAuxData's type and text, when valid ("int 7")
    bool auxFlag = false;      ///< GetAuxFlag

    /** Every value alike. */
    bool operator==(const EntryValues &other) const;
    /** Some value differs. */
    bool operator!=(const EntryValues &other) const { return !(*this == other); }
};

/**
 * Reads every descriptor value of widget once, in the order of the interface, telling
 * onStep the name of each operation ("GetWidgetName", "GetView", "GetTitle", ...) before
 * it is called. What the plug-in throws passes to the caller.
 */
EntryValues readEntry(LumoPluginAPI::IAbstractWidget *widget, const StepObserver &onStep = StepObserver());

} // namespace LumoPluginHost
