// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLatin1String>
#include <QScreen>
#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_LEAK_CHECK 1
#endif
#endif

#if defined(LUMO_LEAK_CHECK) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <sanitizer/lsan_interface.h>
#endif

namespace LumoPluginHost {

/**
 * The screens of Qt 5.15's offscreen platform, for LeakSanitizer. Qt makes them as the
 * application starts and never frees them: at the process's end they are blocks that point
 * only at each other, a leak in every process that built an application. Matching it against
 * a suppression starts the symbolizer over every library the process has loaded, which costs
 * a plug-in's child far more than its own work; marked here, the screens are roots of the leak
 * check instead, and whatever our code or a plug-in leaks is still reported. Nothing is done
 * outside the sanitizer builds, on Qt 6 (which frees its screens) or on another platform.
 */
class PlatformScreens final
{
public:
    /** Marks the screens of the application that has just been built; see the class. */
    static void keepForLeakCheck()
    {
#if defined(LUMO_LEAK_CHECK) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            || QGuiApplication::platformName() != QLatin1String("offscreen"))
            return;
        for (QScreen *screen : QGuiApplication::screens())
            __lsan_ignore_object(screen);
#endif
    }
};

} // namespace LumoPluginHost
