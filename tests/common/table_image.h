// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The manager table as 64 pointers in position order, for comparing whole tables.

#include "fake_host.h"
#include <LumoPluginContract/manager_table.h>

#include <array>
#include <cstring>

using TableImage = std::array<void *, LumoPluginAPI::ManagerTablePositions>;
static_assert(ExpectedTable::Positions == LumoPluginAPI::ManagerTablePositions, "one table size");

inline TableImage imageOf(const LumoPluginAPI::ManagerTable &table)
{
    TableImage image;
    std::memcpy(image.data(), &table, sizeof table);
    return image;
}

/** The table after a fill from main, or after a fill without one: what the layout names for each position. */
inline TableImage expectedImage(const FakeHost::TarnManager *main)
{
    TableImage image;
    for (int position = 0; position < LumoPluginAPI::ManagerTablePositions; ++position) {
        const int source = FakeHost::tableSources()[std::size_t(position)];
        image[std::size_t(position)] = source < 0 || !main ? nullptr : main->results[source];
    }
    return image;
}
