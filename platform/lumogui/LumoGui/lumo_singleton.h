// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "lumogui_global.h"

#include <atomic>

namespace LUMOGUI {

/**
 * The process's one instance of T, made on first use; concurrent first callers
 * all get the same, fully built instance. Each service of the library instantiates
 * this in the library itself, so that every plug-in of a process shares it.
 */
template <typename T>
class LumoSingleton
{
public:
    /** The one instance, built on the first call. */
    static T &Instance();

    /** How often Instance was called, for tools and tests that watch the service's use. */
    static int InstanceCalls() { return s_instanceCalls.load(std::memory_order_relaxed); }

    LumoSingleton() = delete;

private:
    static std::atomic<int> s_instanceCalls;
};

template <typename T>
std::atomic<int> LumoSingleton<T>::s_instanceCalls{0};

// Not inline: where the library instantiates a singleton, every caller binds to that
// one instantiation and so to its one instance.
template <typename T>
T &LumoSingleton<T>::Instance()
{
    s_instanceCalls.fetch_add(1, std::memory_order_relaxed);
    static T instance;
    return instance;
}

} // namespace LUMOGUI
