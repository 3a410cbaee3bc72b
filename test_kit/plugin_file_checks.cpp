// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/plugin_file_checks.h>

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcess>

#include <cstring>

#include <elf.h>

namespace LumoPluginTestKit {

QStringList ExportedFunctions(const QString &file)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), file});
    if (!nm.waitForFinished() || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return QStringList();
    QStringList functions;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Global functions, weak ones and indirect ones included.
        if (fields.size() == 3 && QByteArray("TWi").contains(fields[1]))
            functions << QString::fromLatin1(fields[2]);
    }
    functions.sort();
    return functions;
}

QJsonObject MetaData(const QString &file)
{
    return QPluginLoader(file).metaData();
}

namespace {

// The version bytes after a metadata header: Qt 5's block and Qt 6's note both begin their
// payload with a format byte, the Qt major and the Qt minor version.
int versionAt(const QByteArray &bytes, int at)
{
    return uchar(bytes[at + 1]) << 16 | uchar(bytes[at + 2]) << 8;
}

// Reads an ELF file's sections by name, with plain reads (a file that shrinks under a map
// would raise SIGBUS) and every offset and size checked against the file; no more than
// `limit` bytes of a section are read, however large the file says it is.
template<typename Header, typename Section>
class ElfSections
{
public:
    explicit ElfSections(QFile &file) : m_file(file)
    {
        const QByteArray header = read(0, sizeof(Header));
        if (header.size() != int(sizeof(Header)))
            return;
        std::memcpy(&m_header, header.constData(), sizeof m_header);
        if (m_header.e_shentsize != sizeof(Section) || m_header.e_shstrndx >= m_header.e_shnum)
            return;
        m_table = read(m_header.e_shoff, quint64(m_header.e_shnum) * sizeof(Section));
        if (m_table.size() != int(m_header.e_shnum * sizeof(Section)))
            return;
        m_names = contents(section(m_header.e_shstrndx), 1 << 20);
    }

    // The named section's first bytes, empty if there is none.
    QByteArray find(const char *wanted, int limit) const
    {
        const Section entry = named(wanted);
        return entry.sh_type == SHT_NULL ? QByteArray() : contents(entry, limit);
    }

private:
    QByteArray read(quint64 offset, quint64 size) const
    {
        if (offset > quint64(m_file.size()) || size > quint64(m_file.size()) - offset || size > (1u << 24)
            || !m_file.seek(qint64(offset)))
            return QByteArray();
        return m_file.read(qint64(size));
    }

    Section section(int index) const
    {
        Section entry;
        std::memcpy(&entry, m_table.constData() + index * sizeof(Section), sizeof entry);
        return entry;
    }

    Section named(const char *wanted) const
    {
        const int wantedSize = int(std::strlen(wanted)) + 1;
        for (int index = 0; !m_names.isEmpty() && index < m_header.e_shnum; ++index) {
            const Section entry = section(index);
            if (entry.sh_name < quint64(m_names.size()) && m_names.size() - int(entry.sh_name) >= wantedSize
                && std::memcmp(m_names.constData() + entry.sh_name, wanted, size_t(wantedSize)) == 0)
                return entry;
        }
        return Section{};
    }

    QByteArray contents(const Section &entry, int limit) const
    {
        if (entry.sh_type == SHT_NOBITS)
            return QByteArray();
        return read(entry.sh_offset, qMin(quint64(entry.sh_size), quint64(limit)));
    }

    QFile &m_file;
    Header m_header{};
    QByteArray m_table;
    QByteArray m_names;
};

template<typename Header, typename Section>
int qtVersionOf(QFile &file)
{
    const ElfSections<Header, Section> sections(file);
    // Qt 5: "QTMETADATA !", then the version bytes (the block may be padded before it).
    const QByteArray block = sections.find(".qtmetadata", 64);
    const int magic = block.indexOf("QTMETADATA !");
    if (magic >= 0 && block.size() - magic >= 16)
        return versionAt(block, magic + 12);
    // Qt 6: an ELF note named "qt-project!" of Qt's type, whose payload, aligned to a
    // pointer, begins with the version bytes.
    const QByteArray note = sections.find(".note.qt.metadata", 64);
    const char name[] = "qt-project!";
    const int payload = 12 + int(sizeof name);
    const int aligned = (payload + int(sizeof(void *)) - 1) / int(sizeof(void *)) * int(sizeof(void *));
    if (note.size() < aligned + 4)
        return 0;
    quint32 fields[3];
    std::memcpy(fields, note.constData(), sizeof fields);
    if (fields[0] != sizeof name || fields[1] < 4 || fields[2] != 0x74510001
        || std::memcmp(note.constData() + 12, name, sizeof name) != 0)
        return 0;
    return versionAt(note, aligned);
}

template<typename Header, typename Section, typename Dynamic>
int linkedQtMajorOf(QFile &file)
{
    const ElfSections<Header, Section> sections(file);
    const QByteArray dynamic = sections.find(".dynamic", 1 << 16);
    const QByteArray strings = sections.find(".dynstr", 1 << 20);
    for (int at = 0; at + int(sizeof(Dynamic)) <= dynamic.size(); at += int(sizeof(Dynamic))) {
        Dynamic entry;
        std::memcpy(&entry, dynamic.constData() + at, sizeof entry);
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= quint64(strings.size()))
            continue;
        const QByteArray needed(strings.constData() + entry.d_un.d_val);
        for (const int major : {5, 6}) {
            if (needed == "libQt" + QByteArray::number(major) + "Core.so." + QByteArray::number(major))
                return major;
        }
    }
    return 0;
}

// The ELF class of the file, opened; 0 if it is no ELF file.
int elfClass(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() != EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return 0;
    return ident[EI_CLASS];
}

} // namespace

int MetaDataQtVersion(const QString &path)
{
    QFile file(path);
    switch (elfClass(file)) {
    case ELFCLASS64:
        return qtVersionOf<Elf64_Ehdr, Elf64_Shdr>(file);
    case ELFCLASS32:
        return qtVersionOf<Elf32_Ehdr, Elf32_Shdr>(file);
    default:
        return 0;
    }
}

int LinkedQtMajor(const QString &path)
{
    QFile file(path);
    switch (elfClass(file)) {
    case ELFCLASS64:
        return linkedQtMajorOf<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(file);
    case ELFCLASS32:
        return linkedQtMajorOf<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(file);
    default:
        return 0;
    }
}

QStringList PluginEntryPoints()
{
#if QT_VERSION_MAJOR >= 6
    return {QStringLiteral("qt_plugin_instance"), QStringLiteral("qt_plugin_query_metadata_v2")};
#else
    return {QStringLiteral("qt_plugin_instance"), QStringLiteral("qt_plugin_query_metadata")};
#endif
}

bool IsMapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFileInfo(file).canonicalFilePath().toUtf8());
}

namespace {

QByteArray readelf(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("readelf"), arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

} // namespace

QString HardeningProblem(const QString &file)
{
    const QByteArray segments = readelf({QStringLiteral("-l"), QStringLiteral("-W"), file});
    if (segments.isEmpty())
        return QStringLiteral("readelf cannot read it");
    if (!segments.contains("GNU_RELRO"))
        return QStringLiteral("no RELRO segment");
    bool stackSeen = false;
    for (const QByteArray &line : segments.split('\n')) {
        if (line.contains("GNU_STACK")) {
            stackSeen = true;
            if (line.contains(" RWE "))
                return QStringLiteral("an executable stack");
        }
    }
    if (!stackSeen)
        return QStringLiteral("no GNU_STACK segment (the stack may be executable)");
    const QByteArray dynamic = readelf({QStringLiteral("-d"), QStringLiteral("-W"), file});
    if (!dynamic.contains("(BIND_NOW)") && !dynamic.contains("Flags: NOW"))
        return QStringLiteral("not bound immediately (no BIND_NOW)");
    return QString();
}

} // namespace LumoPluginTestKit
