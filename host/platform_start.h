// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

namespace LumoHost {

/**
 * What lumo-host does around the start of its application (a QApplication, or Qt Core's
 * alone for a run that draws nothing and loads no plug-in). Qt ends the process (qFatal)
 * when its platform cannot start: no display, an unknown -platform. Until the application
 * stands, the host keeps Qt's platform messages and, if Qt gives up, says in one line what
 * went wrong and exits as a usage error. A run without a window whose QT_QPA_PLATFORM
 * cannot start (xcb without a display) starts again on the offscreen platform instead.
 */
class PlatformStart
{
public:
    /**
     * Before the QApplication: the library's start (LumoPluginHost::PlatformStart), off
     * screen unless the command line shows a window (--show, and not as a child), and the
     * message handler.
     */
    static void prepare(int argc, char **argv);
    /** Once the QApplication stands: Qt's messages pass as they would without the host. */
    static void finish();
};

} // namespace LumoHost
