// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>

#include <QString>

#include <string>
#include <vector>

namespace LumoPluginTestKit {

/**
 * The 13 descriptor values of a widget, as a host reads them to show its entry. The texts
 * are the kit's own copies and the icons and free data are described, not kept, so that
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
    QString auxData;           ///< GetAuxData's type and text, when valid
    bool auxFlag = false;      ///< GetAuxFlag
};

/** Reads every descriptor value of widget once, in the order of the interface. */
EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget);

/** What a plug-in answered along the host's whole sequence (see RunHostSequence). */
struct HostSequenceResult
{
    bool uiBeforeCreateUI = true;      ///< GetUI gave an object before CreateUI (it must not)
    int managersTaken = 0;             ///< AddResourceManager answered true this often
    bool uiBuilt = false;              ///< GetUI gave an object after CreateUI
    bool widgetBuilt = false;          ///< GetWidget gave a widget
    bool widgetStable = false;         ///< a second GetWidget gave the same widget
    bool foundByName = false;          ///< FindWidget by the widget's own name gave it
    EntryValues entry;                 ///< the widget's values, read twice
    bool entryStable = false;          ///< both reads gave the same values
    bool releasedRefusesManagers = false; ///< AddResourceManager answered false after Release
};

/**
 * Drives api through the host's sequence: GetUI, AddResourceManager for each manager,
 * CreateUI, GetUI, GetWidget twice, FindWidget, the descriptor values twice, Release,
 * and one more AddResourceManager. The managers must outlive the call.
 */
HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers);

} // namespace LumoPluginTestKit
