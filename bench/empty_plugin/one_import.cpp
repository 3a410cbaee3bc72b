// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The floor with some of the module's imports more, to price them on their own: for each
// symbol that floor_import_list.h names (its mangled name, one LUMO_FLOOR_IMPORT line
// each, written by the build for each variant), a pointer to it, kept by the link
// although nothing reads it, so that the loader looks the symbol up, checks its version
// and relocates the pointer at every load. Only the address is taken, so a function is
// declared as data here.

#define LUMO_FLOOR_IMPORT(symbol) \
    extern "C" char symbol[]; \
    __attribute__((used, retain)) const void *const keep_##symbol = symbol;

#include "floor_import_list.h"
