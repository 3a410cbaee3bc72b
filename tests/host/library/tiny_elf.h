// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// A minimal ELF shared object written field by field, of either class and byte order,
// with what a host reads of a plug-in file: program headers, a dynamic section, dynamic
// symbols with their hash table and Qt's metadata header. Written from the ELF format alone, so that the reader
// under test is checked against the format and not against itself.

#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <elf.h>

struct TinyElf
{
    enum class Binding { Lazy, BindNowTag, Flags, Flags1 };
    enum class Stack { None, NotExecutable, Executable };
    enum class MetaData { None, Qt5Block, Qt6Note };
    /** The hash table that the dynamic section names, which bounds its symbol table. */
    enum class Hash { None, SysV, Gnu };

    int bits = 64;
    bool bigEndian = false;
    QStringList needed;
    QString soname;
    /** Its DT_RUNPATH, ':' between the folders; none if empty. */
    QString runPath;
    Binding binding = Binding::Flags1;
    bool relro = true;
    Stack stack = Stack::NotExecutable;
    MetaData metaData = MetaData::None;
    int qtMajor = 0;
    int qtMinor = 0;
    /** A soname in a dynamic entry after DT_NULL, where a reader must have stopped; none if empty. */
    QString sonameAfterEnd;
    /** Global functions it defines; it also defines a weak and an indirect one. */
    QStringList functions{QStringLiteral("tiny_function")};
    Hash hash = Hash::None;
    /** Without them, as a file stripped for size: e_shoff, e_shnum and e_shstrndx are 0. */
    bool sectionHeaders = true;

    /** What a reader must find exported: functions, tiny_weak and tiny_resolver, sorted. */
    QStringList exportedFunctions() const
    {
        // tiny_local, tiny_object and tiny_import stay out: the first is local, the second is
        // data, the third is undefined.
        QStringList all = functions + QStringList{QStringLiteral("tiny_weak"), QStringLiteral("tiny_resolver")};
        all.sort();
        return all;
    }

    QByteArray bytes() const;
};

namespace TinyElfDetail {

class Writer
{
public:
    Writer(int bits, bool bigEndian) : m_word(bits / 8), m_bigEndian(bigEndian) {}

    // Emits the low size bytes of value and drops higher ones. put(0x1234, 2) gives 34 12 in
    // little-endian order; in big-endian order the first shift is (2 - 1 - 0) * 8 = 8, which gives
    // 12 34.
    void put(quint64 value, int size)
    {
        for (int byte = 0; byte < size; ++byte)
            m_bytes += char(value >> (m_bigEndian ? (size - 1 - byte) * 8 : byte * 8) & 0xff);
    }
    void u8(quint64 value) { put(value, 1); }
    void u16(quint64 value) { put(value, 2); }
    void u32(quint64 value) { put(value, 4); }
    // Addresses, offsets and sizes: as wide as the class.
    void word(quint64 value) { put(value, m_word); }
    void raw(const QByteArray &bytes) { m_bytes += bytes; }
    // Pads with zeros to a multiple counted from this writer's own start; adds nothing when the
    // size already fits.
    void align(int alignment)
    {
        while (m_bytes.size() % alignment)
            m_bytes += '\0';
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    int m_word;
    bool m_bigEndian;
    QByteArray m_bytes;
};

// One row of the section header table; offset is written as the address too.
struct Section
{
    QByteArray name;
    quint32 type;
    quint64 offset;
    quint64 size;
    quint32 link;
    quint32 info;
    quint64 entrySize;
};

} // namespace TinyElfDetail

inline QByteArray TinyElf::bytes() const
{
    using namespace TinyElfDetail;
    const bool wide = bits == 64;
    const int headerSize = wide ? 64 : 52;
    const int segmentSize = wide ? 56 : 32;
    const int sectionSize = wide ? 64 : 40;
    const int symbolSize = wide ? 24 : 16;
    const int segmentCount = 5;
    // The file is its headers, then the tables, in one PT_LOAD segment whose addresses are
    // the file's offsets, then the section headers.
    Writer body(bits, bigEndian);
    const quint64 base = quint64(headerSize + segmentCount * segmentSize);
    auto place = [&](const Writer &table) {
        body.align(8);
        const quint64 at = base + quint64(body.bytes().size());
        body.raw(table.bytes());
        return at;
    };

    QByteArray strings(1, '\0');
    auto text = [&strings](const QString &name) {
        const quint64 at = quint64(strings.size());
        strings += name.toLatin1() + '\0';
        return at;
    };
    struct Symbol
    {
        QString name;
        int binding;
        int type;
        bool defined;
    };
    QVector<Symbol> symbols{{QStringLiteral("tiny_local"), STB_LOCAL, STT_FUNC, true}};
    for (const QString &function : functions)
        symbols.append({function, STB_GLOBAL, STT_FUNC, true});
    symbols.append({QStringLiteral("tiny_weak"), STB_WEAK, STT_FUNC, true});
    symbols.append({QStringLiteral("tiny_resolver"), STB_GLOBAL, STT_GNU_IFUNC, true});
    symbols.append({QStringLiteral("tiny_object"), STB_GLOBAL, STT_OBJECT, true});
    symbols.append({QStringLiteral("tiny_import"), STB_GLOBAL, STT_FUNC, false});
    QVector<quint64> symbolNames;
    for (const Symbol &symbol : symbols)
        symbolNames << text(symbol.name);
    QVector<quint64> neededNames;
    for (const QString &library : needed)
        neededNames << text(library);
    const quint64 sonameAt = soname.isEmpty() ? 0 : text(soname);
    const quint64 runPathAt = runPath.isEmpty() ? 0 : text(runPath);
    const quint64 sonameAfterEndAt = sonameAfterEnd.isEmpty() ? 0 : text(sonameAfterEnd);

    Writer stringTable(bits, bigEndian);
    stringTable.raw(strings);
    const quint64 stringsAt = place(stringTable);

    // Symbols are defined in section 1, .text.
    Writer symbolTable(bits, bigEndian);
    symbolTable.raw(QByteArray(symbolSize, '\0'));
    for (int index = 0; index < symbols.size(); ++index) {
        const Symbol &symbol = symbols[index];
        const quint64 value = symbol.defined ? 0x1000 + quint64(index) * 16 : 0;
        const quint64 info = quint64(symbol.binding << 4 | symbol.type);
        const quint64 sectionIndex = symbol.defined ? 1 : SHN_UNDEF;
        symbolTable.u32(symbolNames[index]);
        if (wide) {
            symbolTable.u8(info);
            symbolTable.u8(0);
            symbolTable.u16(sectionIndex);
            symbolTable.word(value);
            symbolTable.word(16);
        } else {
            symbolTable.word(value);
            symbolTable.word(16);
            symbolTable.u8(info);
            symbolTable.u8(0);
            symbolTable.u16(sectionIndex);
        }
    }
    const quint64 symbolsAt = place(symbolTable);

    // One bucket holds every symbol: the table is valid whatever the names hash to.
    const quint64 symbolCount = quint64(symbols.size()) + 1;
    Writer hashTable(bits, bigEndian);
    if (hash == Hash::SysV) {
        hashTable.u32(1);
        hashTable.u32(symbolCount);
        hashTable.u32(symbolCount - 1);
        for (quint64 index = 0; index < symbolCount; ++index)
            hashTable.u32(index == 0 ? 0 : index - 1);
    } else if (hash == Hash::Gnu) {
        hashTable.u32(1); // buckets
        hashTable.u32(1); // the first symbol hashed
        hashTable.u32(1); // bloom filter words, of the class's size
        hashTable.u32(6); // bloom shift
        hashTable.word(~quint64(0));
        hashTable.u32(1);
        for (int index = 0; index < symbols.size(); ++index) {
            quint32 value = 5381;
            for (const char c : symbols[index].name.toLatin1())
                value = value * 33 + quint8(c);
            // The low bit ends the chain, at the last symbol.
            hashTable.u32(index + 1 == symbols.size() ? value | 1 : value & ~quint32(1));
        }
    }
    const quint64 hashAt = hash == Hash::None ? 0 : place(hashTable);

    Writer dynamic(bits, bigEndian);
    auto entry = [&dynamic](quint64 tag, quint64 value) {
        dynamic.word(tag);
        dynamic.word(value);
    };
    for (const quint64 name : neededNames)
        entry(DT_NEEDED, name);
    if (!soname.isEmpty())
        entry(DT_SONAME, sonameAt);
    if (!runPath.isEmpty())
        entry(DT_RUNPATH, runPathAt);
    entry(DT_STRTAB, stringsAt);
    entry(DT_STRSZ, quint64(strings.size()));
    entry(DT_SYMTAB, symbolsAt);
    entry(DT_SYMENT, quint64(symbolSize));
    if (hash != Hash::None)
        entry(hash == Hash::SysV ? DT_HASH : DT_GNU_HASH, hashAt);
    switch (binding) {
    case Binding::Lazy:
        break;
    case Binding::BindNowTag:
        entry(DT_BIND_NOW, 0);
        break;
    case Binding::Flags:
        entry(DT_FLAGS, DF_BIND_NOW);
        break;
    case Binding::Flags1:
        entry(DT_FLAGS_1, DF_1_NOW);
        break;
    }
    entry(DT_NULL, 0);
    if (!sonameAfterEnd.isEmpty())
        entry(DT_SONAME, sonameAfterEndAt);
    const quint64 dynamicAt = place(dynamic);

    Writer code(bits, bigEndian);
    code.raw(QByteArray(16, '\xc3'));
    const quint64 codeAt = place(code);

    QVector<Section> sections{
        {".text", SHT_PROGBITS, codeAt, 16, 0, 0, 0},
        {".dynstr", SHT_STRTAB, stringsAt, quint64(strings.size()), 0, 0, 0},
        {".dynsym", SHT_DYNSYM, symbolsAt, quint64(symbolTable.bytes().size()), 2, 2, quint64(symbolSize)},
        {".dynamic", SHT_DYNAMIC, dynamicAt, quint64(dynamic.bytes().size()), 2, 0, quint64(wide ? 16 : 8)},
    };
    // Qt's header: a format byte, the major and minor version, a flags byte; then an empty
    // CBOR map.
    QByteArray header;
    quint64 noteAt = 0;
    quint64 noteSize = 0;
    header += char(metaData == MetaData::Qt6Note ? 1 : 0);
    header += char(qtMajor);
    header += char(qtMinor);
    header += '\0';
    Writer qt(bits, bigEndian);
    if (metaData == MetaData::Qt5Block) {
        qt.raw(QByteArray(8, '\0')); // padding before the block, as a linker may leave
        qt.raw("QTMETADATA !" + header + "\xbf\xff");
        sections.append({".qtmetadata", SHT_PROGBITS, place(qt), quint64(qt.bytes().size()), 0, 0, 0});
    } else if (metaData == MetaData::Qt6Note) {
        const QByteArray name("qt-project!", 12);
        qt.u32(quint64(name.size()));
        qt.u32(quint64(header.size() + 2));
        qt.u32(0x74510001);
        qt.raw(name);
        qt.align(bits / 8);
        qt.raw(header + "\xbf\xff");
        qt.align(4);
        noteAt = place(qt);
        noteSize = quint64(qt.bytes().size());
        sections.append({".note.qt.metadata", SHT_NOTE, noteAt, noteSize, 0, 0, 0});
    }
    QByteArray sectionNames(1, '\0');
    QVector<quint64> sectionNameAt;
    for (const Section &section : sections) {
        sectionNameAt << quint64(sectionNames.size());
        sectionNames += section.name + '\0';
    }
    sectionNameAt << quint64(sectionNames.size());
    sectionNames += ".shstrtab";
    sectionNames += '\0';
    Writer names(bits, bigEndian);
    names.raw(sectionNames);
    sections.append({".shstrtab", SHT_STRTAB, place(names), quint64(sectionNames.size()), 0, 0, 0});
    body.align(8);
    const quint64 loadedSize = base + quint64(body.bytes().size());

    Writer table(bits, bigEndian);
    table.raw(QByteArray(sectionSize, '\0'));
    for (int index = 0; index < sections.size(); ++index) {
        const Section &section = sections[index];
        table.u32(sectionNameAt[index]);
        table.u32(section.type);
        table.word(section.type == SHT_DYNAMIC ? SHF_ALLOC | SHF_WRITE : SHF_ALLOC);
        table.word(section.offset);
        table.word(section.offset);
        table.word(section.size);
        table.u32(section.link);
        table.u32(section.info);
        table.word(8);
        table.word(section.entrySize);
    }
    const quint64 sectionsAt = loadedSize;

    Writer file(bits, bigEndian);
    file.raw(QByteArray(ELFMAG, SELFMAG));
    file.u8(wide ? ELFCLASS64 : ELFCLASS32);
    file.u8(bigEndian ? ELFDATA2MSB : ELFDATA2LSB);
    file.u8(EV_CURRENT);
    file.raw(QByteArray(EI_NIDENT - 7, '\0'));
    file.u16(ET_DYN);
    file.u16(bigEndian ? (wide ? EM_PPC64 : EM_PPC) : (wide ? EM_X86_64 : EM_386));
    file.u32(EV_CURRENT);
    file.word(0);
    file.word(quint64(headerSize));
    file.word(sectionHeaders ? sectionsAt : 0);
    file.u32(0);
    file.u16(quint64(headerSize));
    file.u16(quint64(segmentSize));
    file.u16(segmentCount);
    file.u16(quint64(sectionSize));
    file.u16(sectionHeaders ? quint64(sections.size() + 1) : 0);
    file.u16(sectionHeaders ? quint64(sections.size()) : 0);

    const quint64 stackFlags = stack == Stack::Executable ? PF_R | PF_W | PF_X : PF_R | PF_W;
    struct Segment
    {
        quint32 type;
        quint32 flags;
        quint64 offset;
        quint64 size;
    };
    const Segment segments[segmentCount] = {
        {PT_LOAD, PF_R | PF_W | PF_X, 0, loadedSize},
        {PT_DYNAMIC, PF_R | PF_W, dynamicAt, quint64(dynamic.bytes().size())},
        // Absent ones become PT_NULL entries, which say nothing.
        {relro ? quint32(PT_GNU_RELRO) : quint32(PT_NULL), PF_R, dynamicAt, quint64(dynamic.bytes().size())},
        {stack == Stack::None ? quint32(PT_NULL) : quint32(PT_GNU_STACK), quint32(stackFlags), 0, 0},
        {noteSize ? quint32(PT_NOTE) : quint32(PT_NULL), PF_R, noteAt, noteSize},
    };
    for (const Segment &segment : segments) {
        file.u32(segment.type);
        if (wide)
            file.u32(segment.flags);
        file.word(segment.offset);
        file.word(segment.offset);
        file.word(segment.offset);
        file.word(segment.size);
        file.word(segment.size);
        if (!wide)
            file.u32(segment.flags);
        file.word(8);
    }
    return file.bytes() + body.bytes() + (sectionHeaders ? table.bytes() : QByteArray());
}
