// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "elf_file_p.h"

#include "logging_p.h"

#include <QFile>
#include <QVector>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <limits>
#include <type_traits>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {

// No table of a plug-in file comes near this; a damaged size makes us read no more.
constexpr quint64 tableLimit = quint64(16) << 20;

// Qt 6's metadata note: its name, and its type ('qt' in the top bytes, then 1).
const char qtNoteName[] = "qt-project!";
constexpr quint32 qtNoteType = 0x74510001;
const char qt5Magic[] = "QTMETADATA !";

template<typename T>
T byteSwapped(T value)
{
    using Unsigned = std::make_unsigned_t<T>;
    Unsigned in = Unsigned(value);
    Unsigned out = 0;
    for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
        out = Unsigned(out << 8 | (in & 0xff));
        in = Unsigned(in >> 8);
    }
    return T(out);
}

// The file, read with pread at checked offsets. Never a map: a file that shrinks under a
// map raises SIGBUS in whoever touches the lost pages.
class FileBytes
{
public:
    FileBytes(int fd, quint64 size) : m_fd(fd), m_size(size) {}

    quint64 size() const { return m_size; }

    // All of [offset, offset + length), or nothing: past the end, over the limit, or cut
    // short by a file that shrank since fstat.
    QByteArray read(quint64 offset, quint64 length) const
    {
        if (length == 0 || length > tableLimit || offset > m_size || length > m_size - offset)
            return QByteArray();
        QByteArray bytes(int(length), Qt::Uninitialized);
        quint64 done = 0;
        while (done < length) {
            const ssize_t got = ::pread(m_fd, bytes.data() + done, std::size_t(length - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return QByteArray();
            done += quint64(got);
        }
        return bytes;
    }

private:
    int m_fd;
    quint64 m_size;
};

// Entry index of a table of T, unconverted; false past its end.
template<typename T>
bool entryAt(const QByteArray &table, quint64 index, T &entry)
{
    // isNull() first: then GCC sees no copy out of Qt 6's one-byte empty array.
    if (table.isNull() || index >= quint64(table.size()) / sizeof(T))
        return false;
    std::memcpy(&entry, table.constData() + index * sizeof(T), sizeof(T));
    return true;
}

// The text at offset of a string table; empty unless it starts and ends inside it.
QByteArray textAt(const QByteArray &strings, quint64 offset)
{
    if (strings.isNull() || offset >= quint64(strings.size()))
        return QByteArray();
    const char *begin = strings.constData() + offset;
    const auto *end = static_cast<const char *>(std::memchr(begin, 0, std::size_t(quint64(strings.size()) - offset)));
    return end ? QByteArray(begin, int(end - begin)) : QByteArray();
}

quint64 alignedUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Qt's metadata header: a format byte, then the major and minor version.
int versionAt(const QByteArray &bytes, int at)
{
    return uchar(bytes[at + 1]) << 16 | uchar(bytes[at + 2]) << 8;
}

struct Elf32Layout
{
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Shdr = Elf32_Shdr;
    using Dyn = Elf32_Dyn;
    using Sym = Elf32_Sym;
    static constexpr int bits = 32;
};

struct Elf64Layout
{
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Shdr = Elf64_Shdr;
    using Dyn = Elf64_Dyn;
    using Sym = Elf64_Sym;
    static constexpr int bits = 64;
};

} // namespace

template<typename Layout>
class ElfReader
{
    using Ehdr = typename Layout::Ehdr;
    using Phdr = typename Layout::Phdr;
    using Shdr = typename Layout::Shdr;
    using Dyn = typename Layout::Dyn;
    using Sym = typename Layout::Sym;

public:
    ElfReader(const FileBytes &file, bool swap, ElfFile::Reading reading)
        : m_file(file)
        , m_swap(swap)
        , m_reading(reading)
    {
    }

    void readInto(ElfFile &result)
    {
        const QByteArray header = m_file.read(0, sizeof(Ehdr));
        if (!entryAt(header, 0, m_header))
            return;
        result.m_bits = Layout::bits;
        result.m_machine = host(m_header.e_machine);
        // A table whose entries are not of this class's size is misread or damaged.
        m_segments = table(host(m_header.e_phoff), host(m_header.e_phnum), host(m_header.e_phentsize), sizeof(Phdr));
        if (m_reading != ElfFile::Reading::Whole) {
            readSegments(result);
            readDynamic(result);
            return;
        }
        m_sections = table(host(m_header.e_shoff), host(m_header.e_shnum), host(m_header.e_shentsize), sizeof(Shdr));
        Shdr names;
        if (section(host(m_header.e_shstrndx), names))
            m_sectionNames = contents(names);
        if (m_segments.isEmpty())
            qCDebug(lcPluginHost, "no program headers that can be read");
        if (m_sections.isEmpty())
            qCDebug(lcPluginHost, "no section headers that can be read");

        readSegments(result);
        readDynamic(result);
        if (!readDynamicSymbols(result))
            readSymbolSection(result);
        result.m_exported.sort();
        result.m_exported.removeDuplicates();
        result.m_qtMetaData = qtMetaData();
        result.m_qtVersion = result.m_qtMetaData.size() >= 3 && !result.m_qtMetaData.startsWith("qbjs")
                                 ? versionAt(result.m_qtMetaData, 0)
                                 : 0;
    }

private:
    template<typename T>
    T host(T value) const
    {
        return m_swap ? byteSwapped(value) : value;
    }

    QByteArray table(quint64 offset, quint64 count, quint64 entrySize, quint64 expectedEntrySize) const
    {
        if (count == 0 || entrySize != expectedEntrySize || count > tableLimit / entrySize)
            return QByteArray();
        return m_file.read(offset, count * entrySize);
    }

    bool section(quint64 index, Shdr &entry) const { return entryAt(m_sections, index, entry); }

    QByteArray contents(const Shdr &entry) const
    {
        if (host(entry.sh_type) == SHT_NOBITS)
            return QByteArray();
        return m_file.read(host(entry.sh_offset), host(entry.sh_size));
    }

    bool sectionNamed(const char *name, Shdr &entry) const
    {
        for (quint64 index = 0; !m_sectionNames.isEmpty() && section(index, entry); ++index) {
            if (textAt(m_sectionNames, host(entry.sh_name)) == name)
                return true;
        }
        return false;
    }

    // The bytes at a virtual address, through the PT_LOAD segment that holds them in the
    // file, as the dynamic loader finds the dynamic string table. Nothing when the segment
    // holds fewer than length of them, unless upTo, which takes what the segment holds.
    QByteArray atAddress(quint64 address, quint64 length, bool upTo = false) const
    {
        Phdr segment;
        for (quint64 index = 0; entryAt(m_segments, index, segment); ++index) {
            const quint64 start = host(segment.p_vaddr);
            const quint64 size = host(segment.p_filesz);
            const quint64 offset = host(segment.p_offset);
            if (host(segment.p_type) != PT_LOAD || address < start || address - start >= size
                || offset > std::numeric_limits<quint64>::max() - (address - start))
                continue;
            const quint64 held = size - (address - start);
            if (length > held && !upTo)
                continue;
            return m_file.read(offset + (address - start), qMin(length, held));
        }
        return QByteArray();
    }

    quint32 word32At(const QByteArray &bytes, quint64 index) const
    {
        quint32 value = 0;
        return entryAt(bytes, index, value) ? host(value) : 0;
    }

    // How many entries the dynamic symbol table has, from a hash table, as the dynamic
    // loader bounds its lookups: DT_HASH's chain count, or past DT_GNU_HASH's last chain.
    quint64 symbolCount() const
    {
        if (m_hash) {
            const QByteArray header = atAddress(m_hash, 8);
            return header.isNull() ? 0 : word32At(header, 1);
        }
        if (!m_gnuHash)
            return 0;
        const QByteArray header = atAddress(m_gnuHash, 16);
        if (header.isNull())
            return 0;
        const quint64 bucketCount = word32At(header, 0);
        const quint64 firstHashed = word32At(header, 1);
        const quint64 bloomWords = word32At(header, 2);
        const quint64 bucketsAt = m_gnuHash + 16 + bloomWords * (Layout::bits / 8);
        if (bloomWords > tableLimit || bucketCount > tableLimit / 4 || bucketsAt < m_gnuHash)
            return 0;
        const QByteArray buckets = atAddress(bucketsAt, bucketCount * 4);
        if (buckets.isNull())
            return 0;
        quint64 last = 0;
        for (quint64 bucket = 0; bucket < bucketCount; ++bucket)
            last = qMax<quint64>(last, word32At(buckets, bucket));
        if (last < firstHashed)
            return firstHashed;
        // The last chain ends at the first value with its low bit set; it is short, so it is
        // read a page at a time, up to the table's bound.
        const quint64 chainAt = bucketsAt + bucketCount * 4 + (last - firstHashed) * 4;
        const quint64 pageEntries = 1024;
        for (quint64 read = 0; read < tableLimit / sizeof(Sym); read += pageEntries) {
            const QByteArray chain = atAddress(chainAt + read * 4, pageEntries * 4, true);
            for (quint64 at = 0; at < quint64(chain.size()) / 4; ++at) {
                if (word32At(chain, at) & 1)
                    return last + read + at + 1;
            }
            if (quint64(chain.size()) < pageEntries * 4)
                break;
        }
        return 0;
    }

    void readSegments(ElfFile &result)
    {
        Phdr segment;
        for (quint64 index = 0; entryAt(m_segments, index, segment); ++index) {
            switch (host(segment.p_type)) {
            case PT_GNU_RELRO:
                result.m_relro = true;
                break;
            case PT_GNU_STACK:
                result.m_stackHeader = true;
                result.m_executableStack = (host(segment.p_flags) & PF_X) != 0;
                break;
            case PT_DYNAMIC:
                if (m_dynamic.isEmpty())
                    m_dynamic = m_file.read(host(segment.p_offset), host(segment.p_filesz));
                break;
            case PT_NOTE:
                if (m_qtNote.isNull() && m_reading == ElfFile::Reading::Whole)
                    m_qtNote = qtNoteIn(m_file.read(host(segment.p_offset), host(segment.p_filesz)),
                                        host(segment.p_align) > 4 ? 8 : 4);
                break;
            default:
                break;
            }
        }
    }

    // The dynamic section as the dynamic loader reads it: through PT_DYNAMIC, its strings
    // at DT_STRTAB, so that a file without section headers is read as it is loaded.
    void readDynamic(ElfFile &result)
    {
        QVector<quint64> needed;
        quint64 soname = 0;
        QVector<quint64> searchPaths;
        quint64 stringsAddress = 0;
        quint64 stringsSize = 0;
        bool hasSoname = false;
        Dyn entry;
        for (quint64 index = 0; entryAt(m_dynamic, index, entry); ++index) {
            const auto tag = host(entry.d_tag);
            const quint64 value = host(entry.d_un.d_val);
            if (tag == DT_NULL)
                break;
            switch (tag) {
            case DT_NEEDED:
                if (m_reading != ElfFile::Reading::SearchPaths)
                    needed << value;
                break;
            case DT_SONAME:
                soname = value;
                hasSoname = m_reading != ElfFile::Reading::SearchPaths;
                break;
            case DT_RPATH:
            case DT_RUNPATH:
                searchPaths << value;
                break;
            case DT_STRTAB:
                stringsAddress = value;
                break;
            case DT_STRSZ:
                stringsSize = value;
                break;
            case DT_SYMTAB:
                m_symbols = value;
                m_hasSymbols = true;
                break;
            case DT_SYMENT:
                m_symbolSize = value;
                break;
            case DT_HASH:
                m_hash = value;
                break;
            case DT_GNU_HASH:
                m_gnuHash = value;
                break;
            case DT_BIND_NOW:
                result.m_bindNow = true;
                break;
            case DT_FLAGS:
                result.m_bindNow |= (value & DF_BIND_NOW) != 0;
                break;
            case DT_FLAGS_1:
                result.m_bindNow |= (value & DF_1_NOW) != 0;
                break;
            default:
                break;
            }
        }
        m_dynamicStrings = atAddress(stringsAddress, stringsSize);
        const QByteArray &strings = m_dynamicStrings;
        for (const quint64 offset : qAsConst(needed)) {
            const QByteArray name = textAt(strings, offset);
            if (!name.isEmpty())
                result.m_needed << QFile::decodeName(name);
        }
        if (hasSoname)
            result.m_soname = QFile::decodeName(textAt(strings, soname));
        for (const quint64 offset : qAsConst(searchPaths)) {
            for (const QByteArray &folder : textAt(strings, offset).split(':')) {
                if (!folder.isEmpty())
                    result.m_searchPaths << QFile::decodeName(folder);
            }
        }
    }

    void addExported(ElfFile &result, const QByteArray &table, const QByteArray &strings) const
    {
        Sym symbol;
        // Entry 0 is the undefined symbol.
        for (quint64 at = 1; entryAt(table, at, symbol); ++at) {
            const int binding = ELF32_ST_BIND(symbol.st_info);
            const int type = ELF32_ST_TYPE(symbol.st_info);
            if (host(symbol.st_shndx) == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)
                || (type != STT_FUNC && type != STT_GNU_IFUNC))
                continue;
            const QByteArray name = textAt(strings, host(symbol.st_name));
            if (!name.isEmpty())
                result.m_exported << QString::fromLatin1(name);
        }
    }

    // The dynamic symbols as the dynamic loader finds them: DT_SYMTAB, as many entries as
    // the hash table covers, their names in DT_STRTAB. False when the dynamic section names
    // no such table, so that a file without program headers is read by its sections.
    bool readDynamicSymbols(ElfFile &result) const
    {
        if (!m_hasSymbols || (!m_hash && !m_gnuHash))
            return false;
        if (m_symbolSize != sizeof(Sym))
            return true;
        const quint64 count = symbolCount();
        if (count > tableLimit / sizeof(Sym))
            return true;
        addExported(result, atAddress(m_symbols, count * sizeof(Sym)), m_dynamicStrings);
        return true;
    }

    void readSymbolSection(ElfFile &result) const
    {
        Shdr symbols;
        quint64 index = 0;
        while (section(index, symbols) && host(symbols.sh_type) != SHT_DYNSYM)
            ++index;
        Shdr stringSection;
        if (!section(index, symbols) || host(symbols.sh_entsize) != sizeof(Sym)
            || !section(host(symbols.sh_link), stringSection) || host(stringSection.sh_type) != SHT_STRTAB)
            return;
        addExported(result, contents(symbols), contents(stringSection));
    }

    // Qt 6's note among the notes of a PT_NOTE segment, whose entries are aligned to
    // alignment: its description, or null.
    QByteArray qtNoteIn(const QByteArray &notes, quint64 alignment) const
    {
        quint64 at = 0;
        Elf32_Nhdr header;
        while (!notes.isNull() && at + sizeof header <= quint64(notes.size())) {
            std::memcpy(&header, notes.constData() + at, sizeof header);
            const quint64 nameSize = host(header.n_namesz);
            const quint64 descriptionSize = host(header.n_descsz);
            const quint64 rest = quint64(notes.size()) - at;
            if (nameSize > rest || descriptionSize > rest)
                return QByteArray();
            const QByteArray description = qtNoteDescription(notes.mid(int(at), int(rest)));
            if (!description.isNull())
                return description;
            const quint64 next = alignedUp(alignedUp(sizeof header + nameSize, alignment) + descriptionSize, alignment);
            if (next > rest)
                return QByteArray();
            at += next;
        }
        return QByteArray();
    }

    // The description of the note that note begins with when it is Qt's: a note named
    // "qt-project!" of Qt's type, whose description, aligned to the file's pointer size,
    // begins with the metadata's header. Null for any other note.
    QByteArray qtNoteDescription(const QByteArray &note) const
    {
        Elf32_Nhdr header;
        if (!entryAt(note, 0, header))
            return QByteArray();
        const quint64 nameSize = host(header.n_namesz);
        const quint64 descriptionSize = host(header.n_descsz);
        const quint64 available = quint64(note.size()) - sizeof header;
        if (host(header.n_type) != qtNoteType || nameSize != sizeof qtNoteName || nameSize > available
            || std::memcmp(note.constData() + sizeof header, qtNoteName, sizeof qtNoteName) != 0)
            return QByteArray();
        const quint64 payload = alignedUp(sizeof header + nameSize, Layout::bits / 8);
        if (descriptionSize < 4 || payload > quint64(note.size()) || descriptionSize > quint64(note.size()) - payload)
            return QByteArray();
        return note.mid(int(payload), int(descriptionSize));
    }

    // Qt's metadata from its header on, in this Qt's form where the file has both.
    QByteArray qtMetaData() const
    {
        Shdr entry;
        // Qt 5 (and Qt 6 before its note): the block, which padding may precede; the last
        // of several, as Qt reads it (a library of static plug-ins holds one for each).
        if (sectionNamed(".qtmetadata", entry)) {
            const QByteArray block = contents(entry);
            const int magic = block.lastIndexOf(qt5Magic);
            if (magic >= 0 && block.size() - magic >= int(sizeof qt5Magic) - 1 + 4)
                return block.mid(magic + int(sizeof qt5Magic) - 1);
        }
        // Qt 6's note: by its section where the file has one, as the sections are read
        // first everywhere; else through the program headers, as in a file stripped of its
        // section headers.
        if (sectionNamed(".note.qt.metadata", entry))
            return qtNoteDescription(contents(entry));
        return m_qtNote;
    }

    const FileBytes &m_file;
    const bool m_swap;
    const ElfFile::Reading m_reading;
    Ehdr m_header{};
    QByteArray m_segments;
    QByteArray m_sections;
    QByteArray m_sectionNames;
    QByteArray m_dynamic;
    QByteArray m_dynamicStrings;
    QByteArray m_qtNote;
    bool m_hasSymbols = false;
    quint64 m_symbols = 0;
    quint64 m_symbolSize = sizeof(Sym);
    quint64 m_hash = 0;
    quint64 m_gnuHash = 0;
};

ElfFile ElfFile::read(const QString &path, Reading reading)
{
    ElfFile result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.m_openError = errno;
        return result;
    }
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const FileBytes file(fd, quint64(status.st_size));
        const QByteArray ident = file.read(0, EI_NIDENT);
        if (ident.size() == EI_NIDENT && std::memcmp(ident.constData(), ELFMAG, SELFMAG) == 0
            && (ident[EI_DATA] == ELFDATA2LSB || ident[EI_DATA] == ELFDATA2MSB)) {
            result.m_bigEndian = ident[EI_DATA] == ELFDATA2MSB;
            const bool swap = result.m_bigEndian != (Q_BYTE_ORDER == Q_BIG_ENDIAN);
            if (ident[EI_CLASS] == ELFCLASS64)
                ElfReader<Elf64Layout>(file, swap, reading).readInto(result);
            else if (ident[EI_CLASS] == ELFCLASS32)
                ElfReader<Elf32Layout>(file, swap, reading).readInto(result);
        }
    }
    ::close(fd);
    if (!result.isElf())
        result.m_bigEndian = false;
    qCDebug(lcPluginHost) << path << (result.isElf() ? "is ELF" : "is no ELF file") << result.m_bits
                          << "needs" << result.m_needed << "exports" << result.m_exported;
    return result;
}

} // namespace LumoPluginHost
