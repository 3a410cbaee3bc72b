// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "recording_manager.h"

#include <cstdint>

namespace LumoPluginTestKit {

/**
 * The host's main manager, in the form a host writes it: ITarnManager beside
 * IAbstractResourceManager. Getter N returns results[N], distinct for each manager and
 * position unless set otherwise, and records the call; the getter at throwAt throws
 * HostError; onGetter, when set, is called from within every getter.
 */
class RecordingTarnManager : public RecordingManager, public LumoPluginAPI::ITarnManager
{
public:
    /** A main manager (by default named "TarnPluginManager"); id tells it apart in the log. */
    RecordingTarnManager(std::string id, CallLog *log = nullptr, std::string name = "TarnPluginManager")
        : RecordingManager(std::move(id), std::move(name), log)
    {
        static std::uintptr_t nextBase = 0x100000;
        m_base = nextBase;
        nextBase += 0x10000;
        for (int position = 0; position < 60; ++position)
            results[position] = distinct(position);
    }

    /** The pointer that getter position returns by default. */
    void *distinct(int position) const
    {
        return reinterpret_cast<void *>(m_base + std::uintptr_t(position) * 16);
    }

    /** The host's operations that plug-ins never call; recorded if they are. */
    void *ReservedOperation1() override { return record(1); }
    void *ReservedOperation9() override { return record(9); }
    void *ReservedOperation20() override { return record(20); }
    void *ReservedOperation21() override { return record(21); }

/// @cond INTERNAL
#define LUMO_TESTKIT_TARN_GETTER(N) \
    LumoPluginAPI::TarnPart<N> *GetPart##N() override \
    { \
        return static_cast<LumoPluginAPI::TarnPart<N> *>(record(N)); \
    }
    LUMO_TARN_GETTER_POSITIONS(LUMO_TESTKIT_TARN_GETTER)
#undef LUMO_TESTKIT_TARN_GETTER
    /// @endcond

    /** What each getter returns. */
    void *results[60];
    /** The getter positions called, in order. */
    std::vector<int> getterCalls;
    /** The getter position that throws HostError; -1 for none. */
    int throwAt = -1;
    /** Called from within every getter, with its position. */
    std::function<void(int)> onGetter;

private:
    void *record(int position)
    {
        if (!recording)
            return results[position];
        getterCalls.push_back(position);
        if (m_log)
            m_log->push_back({m_id, position});
        if (onGetter)
            onGetter(position);
        if (position == throwAt)
            throw HostError();
        return results[position];
    }

    std::uintptr_t m_base;
};

} // namespace LumoPluginTestKit
