// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

namespace LumoHost {

/**
 * What to do when a plug-in cannot load for want of the suite's GUI library: lumo-host
 * loads none itself, and a plug-in that notifies runs on the one its host provides.
 * Outside the suite, the SDK's stand-in of it serves; the hint names its folder.
 */
class GuiLibraryHint
{
public:
    /** loadError with the hint added when it says that the GUI library was not found. */
    static QString addTo(const QString &loadError);
    /** The folder of the SDK's stand-in, beside this host once installed or in its build tree. */
    static QString standInFolder();
};

} // namespace LumoHost
