// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "bare_fill.h"

namespace Bench {

// Fills a manager table by plain repeated lookup, as the baseline that a registry's fill is
// measured against. bareFill runs one bareStep per table entry; each step has bareFind scan the
// list from its start, converts the match and stores what one getter returns. No result is carried
// from one step to the next, so the cost grows with the main manager's place in the list. The
// caller owns the managers and the table.
LumoPluginAPI::IAbstractResourceManager *
bareFind(const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers, const std::string &name)
{
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers) {
        // Null entries are passed over before GetName is called. The first match ends the scan, so
        // a later manager of the same name is not asked.
        if (manager && manager->GetName() == name)
            return manager;
    }
    return nullptr;
}

namespace {

// Position picks both the getter and the pointer type, so a Field declared with another type does
// not compile.
template <int Position, LumoPluginAPI::TarnPart<Position> *LumoPluginAPI::ManagerTable::*Field>
void bareStep(const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
              const std::string &name, LumoPluginAPI::ManagerTable &table)
{
    // Gives null both when no manager has the name and when the one found does not implement
    // ITarnManager.
    auto *main = dynamic_cast<LumoPluginAPI::ITarnManager *>(bareFind(managers, name));
    // Writes null when there is no main manager, so a value from an earlier fill does not survive
    // in the entry.
    table.*Field = main ? (main->*LumoPluginAPI::TarnGetter<Position>::get)() : nullptr;
}

} // namespace

// With 8 managers before the main one, each step asks 9 names, which makes 45 * 9 = 405 GetName
// calls per fill. Entries not named here keep what they held.
void bareFill(const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers,
              const std::string &name, LumoPluginAPI::ManagerTable &table)
{
    using LumoPluginAPI::ManagerTable;
    bareStep<2, &ManagerTable::entry19>(managers, name, table);
    bareStep<3, &ManagerTable::entry20>(managers, name, table);
    bareStep<4, &ManagerTable::entry21>(managers, name, table);
    bareStep<5, &ManagerTable::entry22>(managers, name, table);
    bareStep<6, &ManagerTable::entry23>(managers, name, table);
    bareStep<7, &ManagerTable::entry24>(managers, name, table);
    bareStep<8, &ManagerTable::entry25>(managers, name, table);
    // Positions and entry numbers do not run in step: 8 goes with entry25, but 28 with entry27.
    // Keep each pair together when editing.
    bareStep<28, &ManagerTable::entry27>(managers, name, table);
    bareStep<29, &ManagerTable::entry28>(managers, name, table);
    bareStep<22, &ManagerTable::entry29>(managers, name, table);
    bareStep<23, &ManagerTable::entry30>(managers, name, table);
    bareStep<33, &ManagerTable::entry31>(managers, name, table);
    bareStep<34, &ManagerTable::entry32>(managers, name, table);
    bareStep<24, &ManagerTable::entry33>(managers, name, table);
    bareStep<25, &ManagerTable::entry34>(managers, name, table);
    bareStep<37, &ManagerTable::entry35>(managers, name, table);
    bareStep<35, &ManagerTable::entry36>(managers, name, table);
    bareStep<36, &ManagerTable::entry37>(managers, name, table);
    bareStep<38, &ManagerTable::entry38>(managers, name, table);
    bareStep<39, &ManagerTable::entry39>(managers, name, table);
    bareStep<26, &ManagerTable::entry40>(managers, name, table);
    bareStep<27, &ManagerTable::entry41>(managers, name, table);
    bareStep<40, &ManagerTable::entry42>(managers, name, table);
    bareStep<41, &ManagerTable::entry43>(managers, name, table);
    bareStep<30, &ManagerTable::entry44>(managers, name, table);
    bareStep<31, &ManagerTable::entry45>(managers, name, table);
    bareStep<32, &ManagerTable::entry46>(managers, name, table);
    bareStep<42, &ManagerTable::entry47>(managers, name, table);
    bareStep<43, &ManagerTable::entry48>(managers, name, table);
    bareStep<44, &ManagerTable::entry49>(managers, name, table);
    bareStep<10, &ManagerTable::entry50>(managers, name, table);
    bareStep<14, &ManagerTable::entry51>(managers, name, table);
    bareStep<15, &ManagerTable::entry52>(managers, name, table);
    bareStep<18, &ManagerTable::entry53>(managers, name, table);
    bareStep<19, &ManagerTable::entry54>(managers, name, table);
    bareStep<13, &ManagerTable::entry55>(managers, name, table);
    bareStep<11, &ManagerTable::entry58>(managers, name, table);
    bareStep<12, &ManagerTable::entry59>(managers, name, table);
    bareStep<16, &ManagerTable::entry60>(managers, name, table);
    bareStep<46, &ManagerTable::entry4>(managers, name, table);
    bareStep<51, &ManagerTable::entry9>(managers, name, table);
    bareStep<50, &ManagerTable::entry8>(managers, name, table);
    bareStep<17, &ManagerTable::entry61>(managers, name, table);
    bareStep<56, &ManagerTable::entry14>(managers, name, table);
    bareStep<55, &ManagerTable::entry13>(managers, name, table);
}

} // namespace Bench
