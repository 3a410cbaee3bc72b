// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginContract/manager_table.h>

#include <type_traits>

namespace LumoPluginAPI {

static_assert(std::is_standard_layout<ManagerTable>::value, "the table is a plain record");
static_assert(sizeof(ManagerTable) == ManagerTablePositions * sizeof(void *),
              "64 pointer fields and nothing else");

namespace {
// Constant-initialised, so null from the moment the library is mapped; its destructor
// is registered at load and runs at unload.
ManagerTable theTable;
} // namespace

ManagerTable::~ManagerTable()
{
    clear();
    // The object's life ends here, so the optimizer would drop the stores above as
    // dead (GCC's lifetime-based dead store elimination). The module stays mapped while
    // its destructors run and a reader of its memory must then find nulls: tell the
    // compiler that the table's memory is read after the stores.
    __asm__ __volatile__("" : : "r"(this) : "memory");
}

void ManagerTable::clear()
{
    entry0 = nullptr;
    entry1 = nullptr;
    entry2 = nullptr;
    entry3 = nullptr;
    entry4 = nullptr;
    entry5 = nullptr;
    entry6 = nullptr;
    entry7 = nullptr;
    entry8 = nullptr;
    entry9 = nullptr;
    entry10 = nullptr;
    entry11 = nullptr;
    entry12 = nullptr;
    entry13 = nullptr;
    entry14 = nullptr;
    entry15 = nullptr;
    entry16 = nullptr;
    entry17 = nullptr;
    entry18 = nullptr;
    entry19 = nullptr;
    entry20 = nullptr;
    entry21 = nullptr;
    entry22 = nullptr;
    entry23 = nullptr;
    entry24 = nullptr;
    entry25 = nullptr;
    entry26 = nullptr;
    entry27 = nullptr;
    entry28 = nullptr;
    entry29 = nullptr;
    entry30 = nullptr;
    entry31 = nullptr;
    entry32 = nullptr;
    entry33 = nullptr;
    entry34 = nullptr;
    entry35 = nullptr;
    entry36 = nullptr;
    entry37 = nullptr;
    entry38 = nullptr;
    entry39 = nullptr;
    entry40 = nullptr;
    entry41 = nullptr;
    entry42 = nullptr;
    entry43 = nullptr;
    entry44 = nullptr;
    entry45 = nullptr;
    entry46 = nullptr;
    entry47 = nullptr;
    entry48 = nullptr;
    entry49 = nullptr;
    entry50 = nullptr;
    entry51 = nullptr;
    entry52 = nullptr;
    entry53 = nullptr;
    entry54 = nullptr;
    entry55 = nullptr;
    entry56 = nullptr;
    entry57 = nullptr;
    entry58 = nullptr;
    entry59 = nullptr;
    entry60 = nullptr;
    entry61 = nullptr;
    entry62 = nullptr;
    entry63 = nullptr;
}

ManagerTable &TheManagerTable()
{
    return theTable;
}

} // namespace LumoPluginAPI
