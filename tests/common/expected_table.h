// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// What the contract says the fill does, written once for every test: the order in which
// it calls the main manager's getters, and which getter fills each table position.
// Free of the contract's headers, so that hosts that declare the interfaces themselves
// use it too.

#include <vector>

namespace ExpectedTable {

/** Number of positions in the manager table. */
constexpr int Positions = 64;

/** The 45 getter positions in the order the fill calls them. */
inline const std::vector<int> &fillOrder()
{
    static const std::vector<int> order = {2,  3,  4,  5,  6,  7,  8,  28, 29, 22, 23, 33,
                                           34, 24, 25, 37, 35, 36, 38, 39, 26, 27, 40, 41,
                                           30, 31, 32, 42, 43, 44, 10, 14, 15, 18, 19, 13,
                                           11, 12, 16, 46, 51, 50, 17, 56, 55};
    return order;
}

/** For each table position, the getter position that fills it, or -1. */
inline const std::vector<int> &tableSources()
{
    static const std::vector<int> sources = {
        -1, -1, -1, -1, 46, -1, -1, -1, 50, 51, // 0-9
        -1, -1, -1, 55, 56, -1, -1, -1, -1, 2,  // 10-19
        3,  4,  5,  6,  7,  8,  -1, 28, 29, 22, // 20-29
        23, 33, 34, 24, 25, 37, 35, 36, 38, 39, // 30-39
        26, 27, 40, 41, 30, 31, 32, 42, 43, 44, // 40-49
        10, 14, 15, 18, 19, 13, -1, -1, 11, 12, // 50-59
        16, 17, -1, -1};                        // 60-63
    return sources;
}

} // namespace ExpectedTable
