// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_interfaces.h"

namespace LumoPluginAPI {

/**
 * The process-wide record of 64 pointers to the host's objects, filled from the
 * main manager's getters by ResourceManagerRegistry::FillManagerTable. Field N
 * stands at position N and has the result type of the getter that fills it;
 * the 19 positions that no getter fills are untyped and stay null. The table
 * owns nothing it points to.
 */
struct ManagerTable
{
    /** All 64 positions null; a constant, so the library's table is built without code at load. */
    constexpr ManagerTable() = default;
    /** Sets all 64 positions null again. */
    ~ManagerTable();

    ManagerTable(const ManagerTable &) = delete;
    ManagerTable &operator=(const ManagerTable &) = delete;

    /** Sets every position to null. */
    void clear();

    void *entry0 = nullptr; ///< Position 0: not filled.
    void *entry1 = nullptr; ///< Position 1: not filled.
    void *entry2 = nullptr; ///< Position 2: not filled.
    void *entry3 = nullptr; ///< Position 3: not filled.
    TarnPart<46> *entry4 = nullptr; ///< Position 4: from the getter at 46.
    void *entry5 = nullptr; ///< Position 5: not filled.
    void *entry6 = nullptr; ///< Position 6: not filled.
    void *entry7 = nullptr; ///< Position 7: not filled.
    TarnPart<50> *entry8 = nullptr; ///< Position 8: from the getter at 50.
    TarnPart<51> *entry9 = nullptr; ///< Position 9: from the getter at 51.
    void *entry10 = nullptr; ///< Position 10: not filled.
    void *entry11 = nullptr; ///< Position 11: not filled.
    void *entry12 = nullptr; ///< Position 12: not filled.
    TarnPart<55> *entry13 = nullptr; ///< Position 13: from the getter at 55.
    TarnPart<56> *entry14 = nullptr; ///< Position 14: from the getter at 56.
    void *entry15 = nullptr; ///< Position 15: not filled.
    void *entry16 = nullptr; ///< Position 16: not filled.
    void *entry17 = nullptr; ///< Position 17: not filled.
    void *entry18 = nullptr; ///< Position 18: not filled.
    TarnPart<2> *entry19 = nullptr; ///< Position 19: from the getter at 2.
    TarnPart<3> *entry20 = nullptr; ///< Position 20: from the getter at 3.
    TarnPart<4> *entry21 = nullptr; ///< Position 21: from the getter at 4.
    TarnPart<5> *entry22 = nullptr; ///< Position 22: from the getter at 5.
    TarnPart<6> *entry23 = nullptr; ///< Position 23: from the getter at 6.
    TarnPart<7> *entry24 = nullptr; ///< Position 24: from the getter at 7.
    TarnPart<8> *entry25 = nullptr; ///< Position 25: from the getter at 8.
    void *entry26 = nullptr; ///< Position 26: not filled.
    TarnPart<28> *entry27 = nullptr; ///< Position 27: from the getter at 28.
    TarnPart<29> *entry28 = nullptr; ///< Position 28: from the getter at 29.
    TarnPart<22> *entry29 = nullptr; ///< Position 29: from the getter at 22.
    TarnPart<23> *entry30 = nullptr; ///< Position 30: from the getter at 23.
    TarnPart<33> *entry31 = nullptr; ///< Position 31: from the getter at 33.
    TarnPart<34> *entry32 = nullptr; ///< Position 32: from the getter at 34.
    TarnPart<24> *entry33 = nullptr; ///< Position 33: from the getter at 24.
    TarnPart<25> *entry34 = nullptr; ///< Position 34: from the getter at 25.
    TarnPart<37> *entry35 = nullptr; ///< Position 35: from the getter at 37.
    TarnPart<35> *entry36 = nullptr; ///< Position 36: from the getter at 35.
    TarnPart<36> *entry37 = nullptr; ///< Position 37: from the getter at 36.
    TarnPart<38> *entry38 = nullptr; ///< Position 38: from the getter at 38.
    TarnPart<39> *entry39 = nullptr; ///< Position 39: from the getter at 39.
    TarnPart<26> *entry40 = nullptr; ///< Position 40: from the getter at 26.
    TarnPart<27> *entry41 = nullptr; ///< Position 41: from the getter at 27.
    TarnPart<40> *entry42 = nullptr; ///< Position 42: from the getter at 40.
    TarnPart<41> *entry43 = nullptr; ///< Position 43: from the getter at 41.
    TarnPart<30> *entry44 = nullptr; ///< Position 44: from the getter at 30.
    TarnPart<31> *entry45 = nullptr; ///< Position 45: from the getter at 31.
    TarnPart<32> *entry46 = nullptr; ///< Position 46: from the getter at 32.
    TarnPart<42> *entry47 = nullptr; ///< Position 47: from the getter at 42.
    TarnPart<43> *entry48 = nullptr; ///< Position 48: from the getter at 43.
    TarnPart<44> *entry49 = nullptr; ///< Position 49: from the getter at 44.
    TarnPart<10> *entry50 = nullptr; ///< Position 50: from the getter at 10.
    TarnPart<14> *entry51 = nullptr; ///< Position 51: from the getter at 14.
    TarnPart<15> *entry52 = nullptr; ///< Position 52: from the getter at 15.
    TarnPart<18> *entry53 = nullptr; ///< Position 53: from the getter at 18.
    TarnPart<19> *entry54 = nullptr; ///< Position 54: from the getter at 19.
    TarnPart<13> *entry55 = nullptr; ///< Position 55: from the getter at 13.
    void *entry56 = nullptr; ///< Position 56: not filled.
    void *entry57 = nullptr; ///< Position 57: not filled.
    TarnPart<11> *entry58 = nullptr; ///< Position 58: from the getter at 11.
    TarnPart<12> *entry59 = nullptr; ///< Position 59: from the getter at 12.
    TarnPart<16> *entry60 = nullptr; ///< Position 60: from the getter at 16.
    TarnPart<17> *entry61 = nullptr; ///< Position 61: from the getter at 17.
    void *entry62 = nullptr; ///< Position 62: not filled.
    void *entry63 = nullptr; ///< Position 63: not filled.
};

/** Number of positions in the manager table. */
constexpr int ManagerTablePositions = 64;

/** The library's one manager table: null at load and again at unload. */
ManagerTable &TheManagerTable();

} // namespace LumoPluginAPI
