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

    void *entry0 = nullptr;
    void *entry1 = nullptr;
    void *entry2 = nullptr;
    void *entry3 = nullptr;
    TarnPart<46> *entry4 = nullptr;
    void *entry5 = nullptr;
    void *entry6 = nullptr;
    void *entry7 = nullptr;
    TarnPart<50> *entry8 = nullptr;
    TarnPart<51> *entry9 = nullptr;
    void *entry10 = nullptr;
    void *entry11 = nullptr;
    void *entry12 = nullptr;
    TarnPart<55> *entry13 = nullptr;
    TarnPart<56> *entry14 = nullptr;
    void *entry15 = nullptr;
    void *entry16 = nullptr;
    void *entry17 = nullptr;
    void *entry18 = nullptr;
    TarnPart<2> *entry19 = nullptr;
    TarnPart<3> *entry20 = nullptr;
    TarnPart<4> *entry21 = nullptr;
    TarnPart<5> *entry22 = nullptr;
    TarnPart<6> *entry23 = nullptr;
    TarnPart<7> *entry24 = nullptr;
    TarnPart<8> *entry25 = nullptr;
    void *entry26 = nullptr;
    TarnPart<28> *entry27 = nullptr;
    TarnPart<29> *entry28 = nullptr;
    TarnPart<22> *entry29 = nullptr;
    TarnPart<23> *entry30 = nullptr;
    TarnPart<33> *entry31 = nullptr;
    TarnPart<34> *entry32 = nullptr;
    TarnPart<24> *entry33 = nullptr;
    TarnPart<25> *entry34 = nullptr;
    TarnPart<37> *entry35 = nullptr;
    TarnPart<35> *entry36 = nullptr;
    TarnPart<36> *entry37 = nullptr;
    TarnPart<38> *entry38 = nullptr;
    TarnPart<39> *entry39 = nullptr;
    TarnPart<26> *entry40 = nullptr;
    TarnPart<27> *entry41 = nullptr;
    TarnPart<40> *entry42 = nullptr;
    TarnPart<41> *entry43 = nullptr;
    TarnPart<30> *entry44 = nullptr;
    TarnPart<31> *entry45 = nullptr;
    TarnPart<32> *entry46 = nullptr;
    TarnPart<42> *entry47 = nullptr;
    TarnPart<43> *entry48 = nullptr;
    TarnPart<44> *entry49 = nullptr;
    TarnPart<10> *entry50 = nullptr;
    TarnPart<14> *entry51 = nullptr;
    TarnPart<15> *entry52 = nullptr;
    TarnPart<18> *entry53 = nullptr;
    TarnPart<19> *entry54 = nullptr;
    TarnPart<13> *entry55 = nullptr;
    void *entry56 = nullptr;
    void *entry57 = nullptr;
    TarnPart<11> *entry58 = nullptr;
    TarnPart<12> *entry59 = nullptr;
    TarnPart<16> *entry60 = nullptr;
    TarnPart<17> *entry61 = nullptr;
    void *entry62 = nullptr;
    void *entry63 = nullptr;
};

/** Number of positions in the manager table. */
constexpr int ManagerTablePositions = 64;

/** The library's one manager table: null at load and again at unload. */
ManagerTable &TheManagerTable();

} // namespace LumoPluginAPI
