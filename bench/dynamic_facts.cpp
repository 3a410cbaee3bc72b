// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What the dynamic loader works through for a plug-in file, read from the file itself.
// Usage: dynamic_facts needed|imports|relocations|initialisers FILE
//   needed        the libraries it needs, one a line, in the file's order
//   imports       the symbols it imports, name@version, one a line, sorted
//   relocations   the number of its dynamic relocations
//   initialisers  the number of its load-time initialisers

#include "dynamic_table.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: dynamic_facts needed|imports|relocations|initialisers FILE\n", stderr);
        return 2;
    }
    const Bench::DynamicTable table = Bench::DynamicTable::read(argv[2]);
    if (!table.valid()) {
        std::fprintf(stderr, "dynamic_facts: %s: no 64-bit little-endian ELF file with dynamic tables\n", argv[2]);
        return 1;
    }
    const char *fact = argv[1];
    if (std::strcmp(fact, "needed") == 0 || std::strcmp(fact, "imports") == 0) {
        for (const std::string &line : fact[0] == 'n' ? table.needed() : table.imports())
            std::printf("%s\n", line.c_str());
    } else if (std::strcmp(fact, "relocations") == 0) {
        std::printf("%zu\n", table.relocations());
    } else if (std::strcmp(fact, "initialisers") == 0) {
        std::printf("%zu\n", table.initialisers());
    } else {
        return 2;
    }
    return 0;
}
