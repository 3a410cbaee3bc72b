// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_PLATFORM_SCREENS_MARKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_PLATFORM_SCREENS_MARKED 1
#endif
#endif
#if defined(LUMO_PLATFORM_SCREENS_MARKED) && QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#undef LUMO_PLATFORM_SCREENS_MARKED
#endif

#ifdef LUMO_PLATFORM_SCREENS_MARKED
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLatin1String>
#include <QObject>
#include <QScreen>

#include <sanitizer/lsan_interface.h>
#endif

namespace LumoPluginHost {

/**
 * The screens of Qt 5.15's offscreen platform, for LeakSanitizer. Qt makes each as the
 * application starts and never frees it, neither with the application nor with the process:
 * at the process's end they are a ring of blocks that point only at each other. Left so,
 * every process that built an application would have a leak to match against a suppression,
 * and the first match starts the symbolizer over every library the process has loaded (most
 * of the sanitizer builds' test time). Marked, they are roots of the leak check instead; so
 * that nothing of others' is kept reachable through them, their connections and children
 * are cut before the check (cutTies(), and when this object goes). Nothing is done outside
 * the sanitizer builds, on Qt 6 (which frees its screens), or on another platform.
 */
class PlatformScreens final
{
public:
    /** Marks the screens of the application that has just been built; see the class. */
    PlatformScreens()
    {
#ifdef LUMO_PLATFORM_SCREENS_MARKED
        for (QScreen *screen : screens())
            __lsan_ignore_object(screen);
#endif
    }
    ~PlatformScreens() { cutTies(); }
    PlatformScreens(const PlatformScreens &) = delete;
    PlatformScreens &operator=(const PlatformScreens &) = delete;

    /** Leaves the screens holding nothing of others: what is connected to their signals and
     *  their children are let go, so that whatever of it leaks is still reported. */
    void cutTies()
    {
#ifdef LUMO_PLATFORM_SCREENS_MARKED
        for (QScreen *screen : screens()) {
            QObject::disconnect(screen, nullptr, nullptr, nullptr);
            for (QObject *child : screen->children())
                child->setParent(nullptr);
        }
#endif
    }

private:
#ifdef LUMO_PLATFORM_SCREENS_MARKED
    static QList<QScreen *> screens()
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            || QGuiApplication::platformName() != QLatin1String("offscreen"))
            return {};
        return QGuiApplication::screens();
    }
#endif
};

} // namespace LumoPluginHost

#undef LUMO_PLATFORM_SCREENS_MARKED
