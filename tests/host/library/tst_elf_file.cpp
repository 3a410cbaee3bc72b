// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The host's ELF reader: real files checked against binutils, small files of each class
// and byte order written here, and damaged copies of the module, each damaged where one
// bound check of the reader stands: without that check the row reads out of bounds
// (which the sanitizer build reports) or gives another answer.

#include "tiny_elf.h"

#include <plugin_host/elf_file_p.h>
#include <plugin_host/library_path_p.h>

#include <LumoPluginHost/plugin_file.h>

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>

using LumoPluginHost::ElfFile;

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Nhdr = ElfW(Nhdr);

const int thisQt = QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR << 8;

// A file that cannot be opened gives a null array, which a caller cannot tell from an empty file
// by its size.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Failure to start, a timeout and a non-zero exit code give the same empty answer as a program
// that printed nothing. initTestCase() relies on this to find out whether the tools are installed.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// What a reader must answer for a file.
struct Facts
{
    // The members stand in the order of the braced list in wellFormed_data(), which fills them by
    // position, so a new member must be added in both places.
    QString form; // "64 LSB", "32 MSB", ...; empty for no ELF file
    QStringList exported;
    QStringList needed;
    QString soname;
    // Packed like thisQt; 0 when no Qt metadata is found.
    int qtVersion = 0;
    bool segments = false; // RELRO and a GNU_STACK that cannot run code
    bool bindsNow = false;
};

// A file's facts as binutils tells them (the Qt version excepted).
Facts binutilsFacts(const QString &path)
{
    Facts facts;
    facts.form = QStringLiteral("%1 LSB").arg(sizeof(void *) * 8);
    for (const QByteArray &line : run("nm", {"-D", "--defined-only", path}).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && QByteArray("TWi").contains(fields[1]))
            facts.exported << QString::fromLatin1(fields[2].split('@').first());
    }
    facts.exported.sort();
    // A name exported at several versions is one function to a host.
    facts.exported.removeDuplicates();
    for (const QByteArray &line : run("readelf", {"-d", "-W", path}).split('\n')) {
        const int open = line.indexOf('['), close = line.indexOf(']');
        const QString bracketed = QString::fromLatin1(line.mid(open + 1, close - open - 1));
        if (line.contains("(NEEDED)"))
            facts.needed << bracketed;
        else if (line.contains("(SONAME)"))
            facts.soname = bracketed;
        else if (line.contains("(BIND_NOW)") || (line.contains("(FLAGS)") && line.contains("BIND_NOW"))
                 || (line.contains("(FLAGS_1)") && line.split(' ').contains("NOW")))
            facts.bindsNow = true;
    }
    const QByteArray segments = run("readelf", {"-l", "-W", path});
    bool executableStack = false;
    for (const QByteArray &line : segments.split('\n'))
        executableStack |= line.contains("GNU_STACK") && line.contains(" RWE ");
    facts.segments = segments.contains("GNU_RELRO") && segments.contains("GNU_STACK") && !executableStack;
    return facts;
}

// A copy of a file of this machine's class and byte order, to damage at the offsets its own
// headers give.
class Image
{
public:
    // The bytes held here never change: each with() returns a changed copy, so one Image serves as
    // the undamaged start of many rows.
    explicit Image(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    const QByteArray &bytes() const { return m_bytes; }
    quint64 size() const { return quint64(m_bytes.size()); }

    // A value that would run past the end comes back with its members zeroed. Copying with
    // memcpy() keeps the read valid at offsets that are not aligned for T.
    template<typename T>
    T at(quint64 offset) const
    {
        T value{};
        if (!m_bytes.isNull() && offset + sizeof value <= size())
            std::memcpy(&value, m_bytes.constData() + offset, sizeof value);
        return value;
    }
    // Writes exactly sizeof value bytes, so T must have the width of the field in the file. If
    // they do not fit, the copy comes back undamaged.
    template<typename T>
    QByteArray with(quint64 offset, const T &value) const
    {
        // The copy shares its data with m_bytes until the call to data() below detaches it, so the
        // write does not reach the original.
        QByteArray copy = m_bytes;
        if (!copy.isNull() && offset + sizeof value <= size())
            std::memcpy(copy.data() + offset, &value, sizeof value);
        return copy;
    }
    // A copy with one field of the entry at offset changed.
    template<typename Entry, typename Field, typename Value>
    QByteArray with(quint64 offset, Field Entry::*field, Value value) const
    {
        // The whole entry is read, changed and written back, which leaves its other fields as they
        // were. The cast lets a caller pass a plain integer for a narrower field, such as the
        // 16-bit e_shstrndx.
        Entry entry = at<Entry>(offset);
        entry.*field = Field(value);
        return with(offset, entry);
    }

    Ehdr header() const { return at<Ehdr>(0); }
    // Steps by this machine's own entry size, not by e_shentsize, so it fits only an image whose
    // headers are intact. With 64-byte entries, section 3 starts 192 bytes into the table.
    quint64 sectionAt(quint64 index) const { return header().e_shoff + index * sizeof(Shdr); }
    Shdr section(quint64 index) const { return at<Shdr>(sectionAt(index)); }
    // Reads up to the terminating NUL without a bound of its own: the section index and the offset
    // must come from intact headers.
    QByteArray text(quint64 tableSection, quint64 offset) const
    {
        return QByteArray(m_bytes.constData() + section(tableSection).sh_offset + offset);
    }
    // The index of the first section named name, or of type when name is null; 0 if none.
    quint64 sectionIndex(const char *name, quint32 type = SHT_NULL) const
    {
        // Section 0 is the reserved null entry of an ELF file. Skipping it is what leaves 0 free
        // to mean that nothing was found.
        for (quint64 index = 1; index < header().e_shnum; ++index) {
            if (name ? text(header().e_shstrndx, section(index).sh_name) == name : section(index).sh_type == type)
                return index;
        }
        return 0;
    }
    // Gives the file offset of the first program header of this type, so for PT_LOAD the first of
    // several. 0 can mean none because the file header occupies that offset.
    quint64 segmentAt(quint32 type) const
    {
        for (quint64 index = 0; index < header().e_phnum; ++index) {
            const quint64 offset = header().e_phoff + index * sizeof(Phdr);
            if (at<Phdr>(offset).p_type == type)
                return offset;
        }
        return 0;
    }
    // The offset of the dynamic entry of tag, naming name when given.
    quint64 dynamicAt(Elf64_Sxword tag, const QString &name = QString()) const
    {
        // The entries are found through the program header, by file offset and file size. A null
        // name matches on the tag alone; otherwise the entry's value is taken as an offset into
        // .dynstr.
        const Phdr dynamic = at<Phdr>(segmentAt(PT_DYNAMIC));
        for (quint64 offset = dynamic.p_offset; offset < dynamic.p_offset + dynamic.p_filesz; offset += sizeof(Dyn)) {
            const Dyn entry = at<Dyn>(offset);
            if (entry.d_tag == tag
                && (name.isNull() || text(sectionIndex(".dynstr"), entry.d_un.d_val) == name.toLatin1()))
                return offset;
        }
        return 0;
    }
    quint64 symbolAt(const char *name) const
    {
        // The sh_link of a symbol table is the index of the section that holds its names.
        const Shdr symbols = section(sectionIndex(nullptr, SHT_DYNSYM));
        for (quint64 offset = symbols.sh_offset; offset < symbols.sh_offset + symbols.sh_size; offset += sizeof(Sym)) {
            if (text(symbols.sh_link, at<Sym>(offset).st_name) == name)
                return offset;
        }
        return 0;
    }

private:
    QByteArray m_bytes;
};

} // namespace

class TestElfFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wellFormed_data();
    void wellFormed();
    void damaged_data();
    void damaged();
    void searchFolders_data();
    void searchFolders();

private:
    void addColumns();
    static void addRow(const char *name, const QByteArray &bytes, const Facts &facts);
    void checkRead();

    // Holds the single file.so that checkRead() rewrites for each row, and is removed with the
    // test object.
    QTemporaryDir m_scratch;
};

void TestElfFile::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // QSKIP in initTestCase() skips the whole test, not only this function. Without the tools
    // binutilsFacts() would return nearly empty facts, and rows would fail for a reason that has
    // nothing to do with the reader.
    if (QByteArray(run("nm", {"--version"})).isEmpty() || QByteArray(run("readelf", {"--version"})).isEmpty())
        QSKIP("binutils, which the checks compare with, are not installed");
}

void TestElfFile::addColumns()
{
    // The columns must keep the order in which addRow() streams the values, and the names and
    // types that checkRead() fetches.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("exported");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QString>("soname");
    QTest::addColumn<int>("qtVersion");
    QTest::addColumn<bool>("segments");
    QTest::addColumn<bool>("bindsNow");
}

void TestElfFile::addRow(const char *name, const QByteArray &bytes, const Facts &facts)
{
    QTest::newRow(name) << bytes << facts.form << facts.exported << facts.needed << facts.soname << facts.qtVersion
                        << facts.segments << facts.bindsNow;
}

void TestElfFile::checkRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, form);
    QFETCH(QStringList, exported);
    QFETCH(QStringList, needed);
    QFETCH(QString, soname);
    QFETCH(int, qtVersion);
    QFETCH(bool, segments);
    QFETCH(bool, bindsNow);

    const QString path = m_scratch.filePath(QStringLiteral("file.so"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    const ElfFile elf = ElfFile::read(path);
    QCOMPARE(elf.openError(), 0);
    QCOMPARE(elf.isElf() ? QStringLiteral("%1 %2").arg(elf.bits()).arg(elf.isBigEndian() ? "MSB" : "LSB")
                         : QString(),
             form);
    QCOMPARE(elf.exportedFunctions(), exported);
    QCOMPARE(elf.neededLibraries(), needed);
    QCOMPARE(elf.soname(), soname);
    QCOMPARE(QString::number(elf.qtMetaDataVersion(), 16), QString::number(qtVersion, 16));
    QCOMPARE(elf.hasRelro() && elf.hasStackHeader() && !elf.hasExecutableStack(), segments);
    QCOMPARE(elf.bindsNow(), bindsNow);

    // The lighter readings answer what they read as the whole reading does, and leave the rest.
    const ElfFile linking = ElfFile::read(path, ElfFile::Reading::Linking);
    const ElfFile searchPaths = ElfFile::read(path, ElfFile::Reading::SearchPaths);
    for (const ElfFile *light : {&linking, &searchPaths}) {
        QCOMPARE(light->isElf(), elf.isElf());
        QCOMPARE(light->bits(), elf.bits());
        QCOMPARE(light->isBigEndian(), elf.isBigEndian());
        QCOMPARE(light->machine(), elf.machine());
        QCOMPARE(light->librarySearchPaths(), elf.librarySearchPaths());
        QCOMPARE(light->bindsNow(), bindsNow);
        QCOMPARE(light->hasRelro() && light->hasStackHeader() && !light->hasExecutableStack(), segments);
        QVERIFY(light->exportedFunctions().isEmpty());
        QVERIFY(light->qtMetaData().isNull());
    }
    QCOMPARE(linking.neededLibraries(), needed);
    QCOMPARE(linking.soname(), soname);
    QVERIFY(searchPaths.neededLibraries().isEmpty());
    QVERIFY(searchPaths.soname().isEmpty());
}

void TestElfFile::wellFormed_data()
{
    addColumns();

    // Built here, and read by binutils too.
    struct Built
    {
        const char *name;
        QString path;
        int qtVersion;
    };
    const Built built[] = {
        {"the module", QStringLiteral(PLUGIN_FILE), thisQt},
        {"lumo-host", QStringLiteral(LUMO_HOST), 0},
        {"the GUI library stand-in", QStringLiteral(GUI_LIBRARY), 0},
        {"bound lazily", QStringLiteral(LAZY_PLUGIN), thisQt},
        // Its block names the other major version: Qt 6.5 or Qt 5.15.
        {"the other Qt's block", QStringLiteral(FOREIGN_QT_PLUGIN), QT_VERSION_MAJOR >= 6 ? 0x050F00 : 0x060500},
    };
    for (const Built &file : built) {
        Facts facts = binutilsFacts(file.path);
        facts.qtVersion = file.qtVersion;
        addRow(file.name, contents(file.path), facts);
    }

    // Written here, of each class and byte order, each way of asking for immediate binding.
    struct Written
    {
        const char *name;
        int bits;
        bool bigEndian;
        TinyElf::Binding binding;
        TinyElf::MetaData metaData;
        TinyElf::Stack stack = TinyElf::Stack::NotExecutable;
        const char *sonameAfterEnd = "";
    };
    const Written written[] = {
        {"64-bit, little-endian, Qt 6 note", 64, false, TinyElf::Binding::Flags1, TinyElf::MetaData::Qt6Note},
        {"64-bit, big-endian, Qt 5 block", 64, true, TinyElf::Binding::BindNowTag, TinyElf::MetaData::Qt5Block},
        {"32-bit, little-endian, Qt 5 block", 32, false, TinyElf::Binding::Flags, TinyElf::MetaData::Qt5Block},
        {"32-bit, big-endian, Qt 6 note", 32, true, TinyElf::Binding::Lazy, TinyElf::MetaData::Qt6Note},
        // The stack's flags are read in the file's byte order too.
        {"64-bit, big-endian, executable stack", 64, true, TinyElf::Binding::Flags1, TinyElf::MetaData::Qt6Note,
         TinyElf::Stack::Executable},
        // A reader stops at DT_NULL, as the dynamic loader does.
        {"32-bit, little-endian, a soname after the dynamic section's end", 32, false, TinyElf::Binding::Flags,
         TinyElf::MetaData::Qt5Block, TinyElf::Stack::NotExecutable, "libafter.so.1"},
    };
    for (const Written &file : written) {
        TinyElf elf;
        elf.bits = file.bits;
        elf.bigEndian = file.bigEndian;
        elf.binding = file.binding;
        elf.metaData = file.metaData;
        elf.stack = file.stack;
        elf.sonameAfterEnd = QString::fromLatin1(file.sonameAfterEnd);
        elf.qtMajor = file.metaData == TinyElf::MetaData::Qt6Note ? 6 : 5;
        elf.qtMinor = 4;
        elf.needed = QStringList{QStringLiteral("libQt%1Core.so.%1").arg(elf.qtMajor), QStringLiteral("libc.so.6")};
        elf.soname = QStringLiteral("libtiny.so.1");
        addRow(file.name, elf.bytes(),
               {QStringLiteral("%1 %2").arg(file.bits).arg(file.bigEndian ? "MSB" : "LSB"), elf.exportedFunctions(),
                elf.needed, elf.soname, elf.qtMajor << 16 | elf.qtMinor << 8,
                file.stack == TinyElf::Stack::NotExecutable, file.binding != TinyElf::Binding::Lazy});
    }

    // A library whose names are exported at two versions each, some of them.
    Dl_info libc{};
    // A function of the C library's own, which no sanitizer intercepts.
    QVERIFY(::dladdr(reinterpret_cast<void *>(&gnu_get_libc_version), &libc) && libc.dli_fname);
    const QString libcPath = QFileInfo(QString::fromLocal8Bit(libc.dli_fname)).canonicalFilePath();
    addRow("the C library", contents(libcPath), binutilsFacts(libcPath));

    // Without section headers, as size-minded builds strip: the symbols through the dynamic
    // section and its hash table, the note through the program headers, the block lost.
    struct Stripped
    {
        const char *name;
        int bits;
        bool bigEndian;
        TinyElf::Hash hash;
        TinyElf::MetaData metaData;
    };
    const Stripped stripped[] = {
        {"no section headers: 64-bit, little-endian, GNU hash, Qt 6 note", 64, false, TinyElf::Hash::Gnu,
         TinyElf::MetaData::Qt6Note},
        {"no section headers: 32-bit, big-endian, GNU hash, Qt 6 note", 32, true, TinyElf::Hash::Gnu,
         TinyElf::MetaData::Qt6Note},
        {"no section headers: 64-bit, big-endian, SysV hash, Qt 5 block", 64, true, TinyElf::Hash::SysV,
         TinyElf::MetaData::Qt5Block},
        {"no section headers: 32-bit, little-endian, SysV hash, Qt 6 note", 32, false, TinyElf::Hash::SysV,
         TinyElf::MetaData::Qt6Note},
    };
    for (const Stripped &file : stripped) {
        TinyElf elf;
        elf.bits = file.bits;
        elf.bigEndian = file.bigEndian;
        elf.hash = file.hash;
        elf.sectionHeaders = false;
        elf.metaData = file.metaData;
        elf.qtMajor = file.metaData == TinyElf::MetaData::Qt6Note ? 6 : 5;
        elf.qtMinor = 4;
        elf.functions = QStringList{QStringLiteral("qt_plugin_instance"), QStringLiteral("tiny_function")};
        elf.needed = QStringList{QStringLiteral("libQt%1Core.so.%1").arg(elf.qtMajor)};
        const int version = file.metaData == TinyElf::MetaData::Qt6Note ? elf.qtMajor << 16 | elf.qtMinor << 8 : 0;
        addRow(file.name, elf.bytes(),
               {QStringLiteral("%1 %2").arg(file.bits).arg(file.bigEndian ? "MSB" : "LSB"), elf.exportedFunctions(),
                elf.needed, QString(), version, true, true});
    }
    TinyElf twice;
    twice.hash = TinyElf::Hash::Gnu;
    twice.functions = QStringList{QStringLiteral("tiny_function"), QStringLiteral("tiny_function")};
    QStringList once = twice.exportedFunctions();
    once.removeDuplicates();
    addRow("one name at two versions", twice.bytes(), {QStringLiteral("64 LSB"), once, {}, QString(), 0, true, true});
}

void TestElfFile::wellFormed()
{
    checkRead();
}

void TestElfFile::damaged_data()
{
    addColumns();

    const Image module(contents(QStringLiteral(PLUGIN_FILE)));
    QVERIFY(module.size() > sizeof(Ehdr));
    const Ehdr header = module.header();
    const quint64 sectionTableSize = quint64(header.e_shnum) * header.e_shentsize;
    const quint64 programTableSize = quint64(header.e_phnum) * header.e_phentsize;

    // The module's facts, and those that each damage leaves.
    Facts intact = binutilsFacts(QStringLiteral(PLUGIN_FILE));
    intact.qtVersion = thisQt;
    QCOMPARE(intact.exported, LumoPluginHost::PluginFile::entryPoints());
    // Qt 6's note is found through the program headers too, Qt 5's block only by its section.
    const int noteVersion = QT_VERSION_MAJOR >= 6 ? thisQt : 0;
    Facts noSections = intact; // no section headers: the symbols through the dynamic section
    noSections.qtVersion = noteVersion;
    Facts noSegments = intact; // no program headers: no dynamic section, no RELRO, no stack
    noSegments.needed.clear();
    noSegments.segments = false;
    noSegments.bindsNow = false;
    Facts nothing = intact;
    nothing.exported.clear();
    nothing.qtVersion = 0;
    nothing.needed.clear();
    nothing.segments = false;
    nothing.bindsNow = false;
    Facts noElf = nothing;
    noElf.form.clear();

    // The file header's tables.
    Facts noNames = intact; // .dynsym is found by its type, the metadata by its name
    noNames.qtVersion = noteVersion;
    addRow("section names past the section count", module.with(0, &Ehdr::e_shstrndx, header.e_shnum), noNames);
    addRow("section table past the end", module.with(0, &Ehdr::e_shoff, quint64(1) << 40), noSections);
    addRow("section table one byte past the end",
           module.with(0, &Ehdr::e_shoff, module.size() - sectionTableSize + 1), noSections);
    addRow("section headers of another size", module.with(0, &Ehdr::e_shentsize, sizeof(Shdr) - 8), noSections);
    addRow("program headers past the end", module.with(0, &Ehdr::e_phoff, module.size() - programTableSize + 8),
           noSegments);
    addRow("program headers of another size", module.with(0, &Ehdr::e_phentsize, sizeof(Phdr) - 8), noSegments);

    // The dynamic section and its strings.
    const QString qtCore = QStringLiteral("libQt%1Core.so.%1").arg(QT_VERSION_MAJOR);
    const quint64 qtCoreAt = module.dynamicAt(DT_NEEDED, qtCore);
    QVERIFY(qtCoreAt);
    const Dyn stringsSize = module.at<Dyn>(module.dynamicAt(DT_STRSZ));
    Facts withoutQtCore = intact;
    withoutQtCore.needed.removeAll(qtCore);
    Dyn farName = module.at<Dyn>(qtCoreAt);
    farName.d_un.d_val = stringsSize.d_un.d_val + (1 << 24);
    addRow("a needed library's name past the string table", module.with(qtCoreAt, farName), withoutQtCore);
    // The strings reach one byte past the segment that holds them, yet not past the file.
    const quint64 stringsAddress = module.at<Dyn>(module.dynamicAt(DT_STRTAB)).d_un.d_val;
    const Phdr firstLoad = module.at<Phdr>(module.segmentAt(PT_LOAD));
    QVERIFY(stringsAddress >= firstLoad.p_vaddr && firstLoad.p_filesz < module.size());
    Dyn pastSegment = stringsSize;
    pastSegment.d_un.d_val = firstLoad.p_vaddr + firstLoad.p_filesz - stringsAddress + 1;
    Facts noNeeded = intact;
    noNeeded.needed.clear();
    noNeeded.exported.clear(); // the dynamic symbols' names are in those strings too
    addRow("dynamic strings past their segment", module.with(module.dynamicAt(DT_STRSZ), pastSegment), noNeeded);

    // The dynamic symbols.
    const quint64 symbolsIndex = module.sectionIndex(nullptr, SHT_DYNSYM);
    const quint64 instanceAt = module.symbolAt("qt_plugin_instance");
    QVERIFY(symbolsIndex && instanceAt);
    Facts withoutInstance = intact;
    withoutInstance.exported.removeAll(QStringLiteral("qt_plugin_instance"));
    addRow("a symbol's name past its string table",
           module.with(instanceAt, &Sym::st_name, module.section(module.section(symbolsIndex).sh_link).sh_size + (1 << 24)),
           withoutInstance);
    Facts noExports = intact;
    noExports.exported.clear();
    // The section's table is read only where the dynamic section names none: such a copy.
    const Image bySections(module.with(module.dynamicAt(DT_SYMTAB), &Dyn::d_tag, DT_DEBUG));
    addRow("symbols of another size",
           bySections.with(module.sectionAt(symbolsIndex), &Shdr::sh_entsize, sizeof(Sym) * 2), noExports);
    addRow("symbol names in no section",
           bySections.with(module.sectionAt(symbolsIndex), &Shdr::sh_link, header.e_shnum), noExports);
    addRow("symbol names in a section of another type",
           bySections.with(module.sectionAt(symbolsIndex), &Shdr::sh_link, module.sectionIndex(".text")), noExports);
    addRow("symbol table past the end",
           bySections.with(module.sectionAt(symbolsIndex), &Shdr::sh_size, quint64(1) << 40), noExports);

    // A file written here, of this machine's class and byte order, with what the module
    // does not hold on every build: a soname last in its strings, and Qt 6's note.
    TinyElf tinyElf;
    tinyElf.bits = int(sizeof(void *)) * 8;
    tinyElf.bigEndian = Q_BYTE_ORDER == Q_BIG_ENDIAN;
    tinyElf.metaData = TinyElf::MetaData::Qt6Note;
    tinyElf.qtMajor = 6;
    tinyElf.qtMinor = 4;
    tinyElf.soname = QStringLiteral("libtiny.so.1");
    const Image tiny(tinyElf.bytes());
    const Facts tinyIntact{QStringLiteral("%1 %2").arg(tinyElf.bits).arg(tinyElf.bigEndian ? "MSB" : "LSB"),
                           tinyElf.exportedFunctions(), QStringList(), tinyElf.soname, 0x060400, true, true};
    // The table ends where the soname's terminating zero would be.
    Dyn tinyStringsSize = tiny.at<Dyn>(tiny.dynamicAt(DT_STRSZ));
    QCOMPARE(tiny.text(tiny.sectionIndex(".dynstr"), tinyStringsSize.d_un.d_val - tinyElf.soname.size() - 1),
             tinyElf.soname.toLatin1());
    --tinyStringsSize.d_un.d_val;
    Facts tinyUnnamed = tinyIntact;
    tinyUnnamed.soname.clear();
    addRow("a name cut by the end of its string table", tiny.with(tiny.dynamicAt(DT_STRSZ), tinyStringsSize),
           tinyUnnamed);

    // Qt 6's note, damaged where the reader bounds it: in the module on Qt 6, and on every
    // build in the file written here, which the same code reads.
    auto addNoteRows = [](const Image &file, quint64 noteIndex, const Facts &noQt, const QByteArray &where) {
        const Shdr noteSection = file.section(noteIndex);
        addRow(QByteArray("Qt note's name past its section" + where).constData(),
               file.with(file.sectionAt(noteIndex), &Shdr::sh_size, sizeof(Nhdr) + 4), noQt);
        const Nhdr note = file.at<Nhdr>(noteSection.sh_offset);
        const quint64 payload = (sizeof note + note.n_namesz + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
        addRow(QByteArray("Qt note's description past its section" + where).constData(),
               file.with(noteSection.sh_offset, &Nhdr::n_descsz, noteSection.sh_size - payload + 1), noQt);
    };
    Facts tinyNoQt = tinyIntact;
    tinyNoQt.qtVersion = 0;
    QVERIFY(tiny.sectionIndex(".note.qt.metadata"));
    addNoteRows(tiny, tiny.sectionIndex(".note.qt.metadata"), tinyNoQt, ", in a file written here");

    // Qt's metadata header, in the form this Qt writes.
    Facts noQt = intact;
    noQt.qtVersion = 0;
    const quint64 noteIndex = module.sectionIndex(".note.qt.metadata");
    const quint64 blockIndex = module.sectionIndex(".qtmetadata");
    QVERIFY(noteIndex || blockIndex);
    const quint64 qtIndex = noteIndex ? noteIndex : blockIndex;
    const Shdr qtSection = module.section(qtIndex);
    if (noteIndex) {
        addNoteRows(module, noteIndex, noQt, "");
    } else {
        const quint64 magic = quint64(module.bytes().indexOf("QTMETADATA !", int(qtSection.sh_offset))) - qtSection.sh_offset;
        addRow("Qt block's magic past its section",
               module.with(module.sectionAt(blockIndex), &Shdr::sh_size, magic + 8), noQt);
        addRow("Qt block's version past its section",
               module.with(module.sectionAt(blockIndex), &Shdr::sh_size, magic + 14), noQt);
    }
    addRow("Qt metadata section past the end",
           module.with(module.sectionAt(qtIndex), &Shdr::sh_offset, module.size() - 4), noQt);

    // Cut short.
    const Phdr dynamic = module.at<Phdr>(module.segmentAt(PT_DYNAMIC));
    QVERIFY(dynamic.p_offset + dynamic.p_filesz < header.e_shoff);
    Facts cutInDynamic = nothing;
    cutInDynamic.segments = true;
    cutInDynamic.qtVersion = noteVersion; // the note comes before the dynamic section
    addRow("cut in the section table", module.bytes().left(int(header.e_shoff + sectionTableSize / 2)), noSections);
    addRow("cut one byte short", module.bytes().left(int(module.size() - 1)), noSections);
    addRow("cut in the dynamic section", module.bytes().left(int(dynamic.p_offset + dynamic.p_filesz / 2)), cutInDynamic);
    addRow("only the file header", module.bytes().left(sizeof(Ehdr)), nothing);
    addRow("cut in the file header", module.bytes().left(sizeof(Ehdr) - 1), noElf);
    addRow("cut to 10 bytes", module.bytes().left(10), noElf);
    addRow("empty", QByteArray(), noElf);
    addRow("text", "not a library\n", noElf);

    // Read as another class or byte order, every table is of another size.
    Facts as32 = nothing;
    as32.form = QStringLiteral("32 LSB");
    Facts asBigEndian = nothing;
    asBigEndian.form = QStringLiteral("64 MSB");
    QByteArray flipped = module.bytes();
    flipped[EI_CLASS] = ELFCLASS32;
    addRow("class byte says 32-bit", flipped, as32);
    flipped = module.bytes();
    flipped[EI_DATA] = ELFDATA2MSB;
    addRow("byte order byte says big-endian", flipped, asBigEndian);

    // Stripped of its section headers: read as the dynamic loader reads it.
    Ehdr stripped = header;
    stripped.e_shoff = 0;
    stripped.e_shnum = 0;
    stripped.e_shstrndx = 0;
    addRow("no section headers", module.with(0, stripped), noSections);

    // The dynamic symbols, as the dynamic section and the GNU hash table find them.
    const Dyn symbolEntry = module.at<Dyn>(module.dynamicAt(DT_SYMENT));
    QVERIFY(symbolEntry.d_un.d_val == sizeof(Sym));
    addRow("dynamic symbols of another size",
           module.with(module.dynamicAt(DT_SYMENT), &Dyn::d_un, Dyn{}.d_un), noExports);
    Dyn farSymbols = module.at<Dyn>(module.dynamicAt(DT_SYMTAB));
    farSymbols.d_un.d_val = quint64(1) << 40;
    addRow("dynamic symbol table past its segment", module.with(module.dynamicAt(DT_SYMTAB), farSymbols), noExports);
    const quint64 gnuHashAt = module.dynamicAt(DT_GNU_HASH);
    QVERIFY(gnuHashAt);
    Dyn farHash = module.at<Dyn>(gnuHashAt);
    const quint64 hashOffset = farHash.d_un.d_val - firstLoad.p_vaddr + firstLoad.p_offset;
    farHash.d_un.d_val = quint64(1) << 40;
    addRow("hash table past its segment", module.with(gnuHashAt, farHash), noExports);
    addRow("hash's bloom filter past its segment", module.with(hashOffset + 8, quint32(1) << 28), noExports);
    addRow("hash's buckets past their segment", module.with(hashOffset, quint32(1) << 28), noExports);
    // A bucket that starts its chain far past the table.
    const quint32 bloomWords = module.at<quint32>(hashOffset + 8);
    const quint64 bucketsAt = hashOffset + 16 + quint64(bloomWords) * sizeof(ElfW(Addr));
    addRow("hash's last chain past its segment", module.with(bucketsAt, quint32(1) << 28), noExports);

    // Cut while it was written or shrunk: shorter than its headers say, in Qt's metadata.
    const quint64 metaDataAt = noteIndex ? qtSection.sh_offset
                                         : quint64(module.bytes().indexOf("QTMETADATA !", int(qtSection.sh_offset)));
    Facts cutInMetaData = cutInDynamic;
    cutInMetaData.qtVersion = 0;
    QVERIFY(metaDataAt + 20 < dynamic.p_offset);
    addRow("cut in Qt's metadata", module.bytes().left(int(metaDataAt + 18)), cutInMetaData);
}

void TestElfFile::damaged()
{
    checkRead();
}

// The folders the loader looks in: LD_LIBRARY_PATH split as glibc splits it, a run path's
// $ORIGIN as the file's folder.
void TestElfFile::searchFolders_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("environmentFolders");
    QTest::addColumn<QStringList>("expanded");

    QTest::newRow("none") << QByteArray() << QStringList() << QStringList() << QStringList();
    QTest::newRow("colons and semicolons, empty entries left out")
        << QByteArray(":/a;/b::/c;") << QStringList() << QStringList{"/a", "/b", "/c"} << QStringList();
    QTest::newRow("origin, both spellings, each folder once")
        << QByteArray("/a") << QStringList{"$ORIGIN/lib", "${ORIGIN}/lib", "$ORIGIN", "/opt/x", "", "rel"}
        << QStringList{"/a"} << QStringList{"/plugins/lib", "/plugins", "/opt/x", "rel"};
}

void TestElfFile::searchFolders()
{
    QFETCH(QByteArray, environment);
    QFETCH(QStringList, named);
    QFETCH(QStringList, environmentFolders);
    QFETCH(QStringList, expanded);

    const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
    const bool wasSet = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", environment);
    const QStringList folders = LumoPluginHost::LibraryPath::environmentFolders();
    if (wasSet)
        qputenv("LD_LIBRARY_PATH", saved);
    else
        qunsetenv("LD_LIBRARY_PATH");
    QCOMPARE(folders, environmentFolders);
    QCOMPARE(LumoPluginHost::LibraryPath::expanded(named, QStringLiteral("/plugins")), expanded);
}

QTEST_GUILESS_MAIN(TestElfFile)
#include "tst_elf_file.moc"
