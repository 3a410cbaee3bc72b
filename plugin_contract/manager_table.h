#pragma once

#include "plugin_api.h"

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
    /** All 64 positions null. */
    ManagerTable();
    /** Sets all 64 positions null again. */
    ~ManagerTable();

    ManagerTable(const ManagerTable &) = delete;
    ManagerTable &operator=(const ManagerTable &) = delete;

    /** Sets every position to null. */
    void clear();

    void *entry0;
    void *entry1;
    void *entry2;
    void *entry3;
    TarnPart<46> *entry4;
    void *entry5;
    void *entry6;
    void *entry7;
    TarnPart<50> *entry8;
    TarnPart<51> *entry9;
    void *entry10;
    void *entry11;
    void *entry12;
    TarnPart<55> *entry13;
    TarnPart<56> *entry14;
    void *entry15;
    void *entry16;
    void *entry17;
    void *entry18;
    TarnPart<2> *entry19;
    TarnPart<3> *entry20;
    TarnPart<4> *entry21;
    TarnPart<5> *entry22;
    TarnPart<6> *entry23;
    TarnPart<7> *entry24;
    TarnPart<8> *entry25;
    void *entry26;
    TarnPart<28> *entry27;
    TarnPart<29> *entry28;
    TarnPart<22> *entry29;
    TarnPart<23> *entry30;
    TarnPart<33> *entry31;
    TarnPart<34> *entry32;
    TarnPart<24> *entry33;
    TarnPart<25> *entry34;
    TarnPart<37> *entry35;
    TarnPart<35> *entry36;
    TarnPart<36> *entry37;
    TarnPart<38> *entry38;
    TarnPart<39> *entry39;
    TarnPart<26> *entry40;
    TarnPart<27> *entry41;
    TarnPart<40> *entry42;
    TarnPart<41> *entry43;
    TarnPart<30> *entry44;
    TarnPart<31> *entry45;
    TarnPart<32> *entry46;
    TarnPart<42> *entry47;
    TarnPart<43> *entry48;
    TarnPart<44> *entry49;
    TarnPart<10> *entry50;
    TarnPart<14> *entry51;
    TarnPart<15> *entry52;
    TarnPart<18> *entry53;
    TarnPart<19> *entry54;
    TarnPart<13> *entry55;
    void *entry56;
    void *entry57;
    TarnPart<11> *entry58;
    TarnPart<12> *entry59;
    TarnPart<16> *entry60;
    TarnPart<17> *entry61;
    void *entry62;
    void *entry63;
};

/** Number of positions in the manager table. */
constexpr int ManagerTablePositions = 64;

/** The library's one manager table: null at load and again at unload. */
ManagerTable &TheManagerTable();

} // namespace LumoPluginAPI
