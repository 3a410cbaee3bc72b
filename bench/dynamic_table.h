// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <string>
#include <vector>

namespace Bench {

/**
 * What the dynamic loader works through when it loads a 64-bit little-endian ELF file,
 * read from the file itself: the libraries it needs, the symbols it imports (with their
 * versions, demangled), its dynamic relocations and its load-time initialisers.
 */
class DynamicTable final
{
public:
    /** Reads path; valid() is false when it is no such ELF file or its tables are damaged. */
    static DynamicTable read(const std::string &path);

    bool valid() const { return m_valid; }
    /** The DT_NEEDED libraries, in the file's order. */
    const std::vector<std::string> &needed() const { return m_needed; }
    /** The undefined dynamic symbols as name@version (name alone without a version), sorted. */
    const std::vector<std::string> &imports() const { return m_imports; }
    /** Entries of the dynamic relocation tables, those of the PLT included. */
    std::size_t relocations() const { return m_relocations; }
    /** Entries of the initialiser array that runs when the file is loaded. */
    std::size_t initialisers() const { return m_initialisers; }

private:
    bool m_valid = false;
    std::vector<std::string> m_needed;
    std::vector<std::string> m_imports;
    std::size_t m_relocations = 0;
    std::size_t m_initialisers = 0;
};

} // namespace Bench
