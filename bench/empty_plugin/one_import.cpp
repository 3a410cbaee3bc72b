// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The floor with one import more, to price that import alone: a pointer to the symbol
// LUMO_FLOOR_IMPORT (its mangled name), kept by the link although nothing reads it, so
// that the loader looks the symbol up, checks its version and relocates the pointer at
// every load. Only the address is taken, so a function is declared as data here.

extern "C" char LUMO_FLOOR_IMPORT[];

__attribute__((used, retain)) const void *const floorImport = LUMO_FLOOR_IMPORT;
