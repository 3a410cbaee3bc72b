// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

namespace LumoPluginHost {

/**
 * A host's start without a display, as lumo-host starts: called first thing in main(), before
 * the application exists, it picks Qt's offscreen platform where the host would find no
 * window system, so that the application starts instead of ending the process for want of
 * a display, and gives Qt a private runtime folder, $TMPDIR/runtime-UID made with mode 0700,
 * where XDG_RUNTIME_DIR is unset (as for root), so that Qt does not warn on every start.
 * A platform that the user chose (QT_QPA_PLATFORM, or -platform on the command line) is
 * left alone.
 */
class PlatformStart final
{
public:
    /** When the host draws on a window system. */
    enum class Windows {
        Never,     ///< always off screen: a host that shows no window (a scan, a screenshot)
        IfDisplay, ///< on the display when there is one (DISPLAY or WAYLAND_DISPLAY set), else off screen
        Always,    ///< as Qt chooses: a host that must show its window, and fails without a display
    };

    /** Prepares the start of the application that argc and argv will build; see the class. */
    static void prepare(int argc, char **argv, Windows windows = Windows::IfDisplay);

    /** Whether argv (of argc) holds -platform or --platform: the user chose the platform. */
    static bool platformChosen(int argc, char **argv);
};

} // namespace LumoPluginHost
