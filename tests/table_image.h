#pragma once

// The manager table as 64 pointers in position order, for comparing whole tables.

#include "manager_table.h"

#include <array>
#include <cstring>

using TableImage = std::array<void *, LumoPluginAPI::ManagerTablePositions>;

inline TableImage imageOf(const LumoPluginAPI::ManagerTable &table)
{
    TableImage image;
    std::memcpy(image.data(), &table, sizeof table);
    return image;
}
