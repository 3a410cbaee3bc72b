// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "dynamic_table.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace Bench {

namespace {

// The file's bytes, read with bounds checks: a damaged table reads as absent.
class Image
{
public:
    // A file that cannot be opened leaves the bytes empty, so every later get() fails and read()
    // returns a table that is not valid.
    explicit Image(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Copies with memcpy because an offset in the file need not be aligned for T. A failed read
    // leaves value untouched.
    template <typename T>
    bool get(std::size_t offset, T &value) const
    {
        // The offset is compared first so that the subtraction cannot wrap. In a 100-byte file a
        // 64-byte header fits at offset 36 (100 - 36 = 64) but not at 37.
        if (offset > m_bytes.size() || m_bytes.size() - offset < sizeof value)
            return false;
        std::memcpy(&value, m_bytes.data() + offset, sizeof value);
        return true;
    }

    // The search for the terminating NUL stops at the end of the file, so a string that runs off
    // it comes back empty, as does one whose offset lies outside.
    std::string text(std::size_t offset) const
    {
        if (offset >= m_bytes.size())
            return std::string();
        const char *start = m_bytes.data() + offset;
        const void *end = std::memchr(start, '\0', m_bytes.size() - offset);
        return end ? std::string(start, static_cast<const char *>(end)) : std::string();
    }

private:
    std::vector<char> m_bytes;
};

// A name that the demangler rejects, such as the plain C symbol malloc, comes back unchanged.
std::string demangled(const std::string &name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? std::string(readable) : name;
    // The demangler's buffer comes from malloc and belongs to the caller; free() accepts the null
    // of a failed call.
    std::free(readable);
    return result;
}

} // namespace

DynamicTable DynamicTable::read(const std::string &path)
{
    DynamicTable table;
    const Image image(path);
    Elf64_Ehdr header;
    if (!image.get(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr))
        return table;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (!image.get(header.e_shoff + index * sizeof(Elf64_Shdr), sections[index]))
            return table;
    }
    // Gives the first section of the type, or null. The pointer leads into sections, which must
    // not be resized while it is in use.
    const auto section = [&](Elf64_Word type) -> const Elf64_Shdr * {
        const auto found = std::find_if(sections.begin(), sections.end(),
                                        [type](const Elf64_Shdr &candidate) { return candidate.sh_type == type; });
        return found == sections.end() ? nullptr : &*found;
    };
    const Elf64_Shdr *dynamic = section(SHT_DYNAMIC);
    const Elf64_Shdr *symbols = section(SHT_DYNSYM);
    // sh_link is the index of the string table that a section's names live in, checked here
    // because it indexes sections just below.
    if (!dynamic || !symbols || dynamic->sh_link >= sections.size() || symbols->sh_link >= sections.size())
        return table;
    const std::size_t dynamicStrings = sections[dynamic->sh_link].sh_offset;
    const std::size_t symbolStrings = sections[symbols->sh_link].sh_offset;

    std::size_t relaSize = 0, pltSize = 0, relaEntry = sizeof(Elf64_Rela);
    // Ends at DT_NULL, or where the next entry would no longer fit whole in the section.
    for (std::size_t offset = dynamic->sh_offset; offset + sizeof(Elf64_Dyn) <= dynamic->sh_offset + dynamic->sh_size;
         offset += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!image.get(offset, entry) || entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_NEEDED:
            table.m_needed.push_back(image.text(dynamicStrings + entry.d_un.d_val));
            break;
        case DT_RELASZ:
            relaSize = entry.d_un.d_val;
            break;
        case DT_RELAENT:
            // A zero entry size is ignored, which keeps the divisor below from being zero.
            relaEntry = entry.d_un.d_val ? entry.d_un.d_val : relaEntry;
            break;
        case DT_PLTRELSZ:
            pltSize = entry.d_un.d_val;
            break;
        case DT_INIT_ARRAYSZ:
            table.m_initialisers = entry.d_un.d_val / sizeof(Elf64_Addr);
            break;
        default:
            break;
        }
    }
    // With 24-byte entries, 240 bytes of relocations and 48 of PLT relocations give (240 + 48) /
    // 24 = 12.
    table.m_relocations = (relaSize + pltSize) / relaEntry;

    // Version index to the name of the version that an import needs.
    std::map<Elf64_Half, std::string> versionNames;
    // A list of lists: each Verneed record stands for one library and leads to its Vernaux
    // records, one a version. vn_aux, vna_next and vn_next are byte distances from the record that
    // holds them, not file offsets. An unreadable record ends its list, and the names found so far
    // are kept.
    if (const Elf64_Shdr *needs = section(SHT_GNU_verneed)) {
        const std::size_t strings = needs->sh_link < sections.size() ? sections[needs->sh_link].sh_offset : 0;
        std::size_t offset = needs->sh_offset;
        for (Elf64_Word file = 0; file < needs->sh_info; ++file) {
            Elf64_Verneed need;
            if (!image.get(offset, need))
                break;
            std::size_t auxiliary = offset + need.vn_aux;
            for (Elf64_Half version = 0; version < need.vn_cnt; ++version) {
                Elf64_Vernaux entry;
                if (!image.get(auxiliary, entry))
                    break;
                versionNames[entry.vna_other] = image.text(strings + entry.vna_name);
                auxiliary += entry.vna_next;
            }
            offset += need.vn_next;
        }
    }
    const Elf64_Shdr *versions = section(SHT_GNU_versym);

    const std::size_t count = symbols->sh_entsize ? symbols->sh_size / symbols->sh_entsize : 0;
    // Entry 0 of a symbol table is the reserved null symbol.
    for (std::size_t index = 1; index < count; ++index) {
        Elf64_Sym symbol;
        if (!image.get(symbols->sh_offset + index * symbols->sh_entsize, symbol))
            return table;
        if (symbol.st_shndx != SHN_UNDEF)
            continue;
        std::string name = demangled(image.text(symbolStrings + symbol.st_name));
        Elf64_Half version = 0;
        // The version table runs parallel to the symbols, two bytes each, so symbol 5 has its
        // version at byte 10. Without a readable version the name stays bare.
        if (versions && image.get(versions->sh_offset + index * sizeof version, version)) {
            // The top bit is the hidden flag, not part of the index: 0x8003 looks up version 3.
            const auto found = versionNames.find(Elf64_Half(version & 0x7fff));
            if (found != versionNames.end())
                name += "@" + found->second;
        }
        table.m_imports.push_back(name);
    }
    std::sort(table.m_imports.begin(), table.m_imports.end());
    // Set last, so that each early return above leaves the table invalid even when some of its
    // lists are already filled.
    table.m_valid = true;
    return table;
}

} // namespace Bench
