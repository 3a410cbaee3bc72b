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
int versionAt(const uchar *bytes)
{
    return bytes[1] << 16 | bytes[2] << 8;
}

// Reads the named section's bytes of an ELF image, every offset checked against its size.
template<typename Header, typename Section>
QByteArray sectionOf(const uchar *image, qint64 size, const char *wanted)
{
    if (size < qint64(sizeof(Header)))
        return QByteArray();
    Header header;
    std::memcpy(&header, image, sizeof header);
    if (header.e_shentsize != sizeof(Section) || header.e_shstrndx >= header.e_shnum
        || header.e_shoff > quint64(size) || header.e_shnum > (quint64(size) - header.e_shoff) / sizeof(Section))
        return QByteArray();
    auto section = [&](int index) {
        Section entry;
        std::memcpy(&entry, image + header.e_shoff + quint64(index) * sizeof(Section), sizeof entry);
        return entry;
    };
    const Section names = section(header.e_shstrndx);
    if (names.sh_offset > quint64(size) || names.sh_size > quint64(size) - names.sh_offset)
        return QByteArray();
    const size_t wantedSize = std::strlen(wanted) + 1;
    for (int index = 0; index < header.e_shnum; ++index) {
        const Section entry = section(index);
        if (entry.sh_name >= names.sh_size || names.sh_size - entry.sh_name < wantedSize
            || std::memcmp(image + names.sh_offset + entry.sh_name, wanted, wantedSize) != 0)
            continue;
        if (entry.sh_type == SHT_NOBITS || entry.sh_offset > quint64(size) || entry.sh_size > quint64(size) - entry.sh_offset)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(image + entry.sh_offset), int(entry.sh_size));
    }
    return QByteArray();
}

template<typename Header, typename Section>
int qtVersionOf(const uchar *image, qint64 size)
{
    // Qt 5: "QTMETADATA !", then the version bytes.
    const QByteArray block = sectionOf<Header, Section>(image, size, ".qtmetadata");
    const int magic = block.indexOf("QTMETADATA !");
    if (magic >= 0 && block.size() - magic >= 16)
        return versionAt(reinterpret_cast<const uchar *>(block.constData()) + magic + 12);
    // Qt 6: an ELF note named "qt-project!", whose payload, aligned to a pointer, begins
    // with the version bytes.
    const QByteArray note = sectionOf<Header, Section>(image, size, ".note.qt.metadata");
    const char name[] = "qt-project!";
    const int payload = 12 + int(sizeof name);
    const int aligned = (payload + int(sizeof(void *)) - 1) / int(sizeof(void *)) * int(sizeof(void *));
    if (note.size() >= aligned + 4 && std::memcmp(note.constData() + 12, name, sizeof name) == 0)
        return versionAt(reinterpret_cast<const uchar *>(note.constData()) + aligned);
    return 0;
}

} // namespace

int MetaDataQtVersion(const QString &file)
{
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly) || image.size() < EI_NIDENT)
        return 0;
    const uchar *bytes = image.map(0, image.size());
    if (!bytes || std::memcmp(bytes, ELFMAG, SELFMAG) != 0)
        return 0;
    if (bytes[EI_CLASS] == ELFCLASS64)
        return qtVersionOf<Elf64_Ehdr, Elf64_Shdr>(bytes, image.size());
    if (bytes[EI_CLASS] == ELFCLASS32)
        return qtVersionOf<Elf32_Ehdr, Elf32_Shdr>(bytes, image.size());
    return 0;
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
