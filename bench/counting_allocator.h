// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <cstddef>

namespace Bench {

/** Heap allocations made through operator new in this process so far. */
std::size_t allocations();

} // namespace Bench
