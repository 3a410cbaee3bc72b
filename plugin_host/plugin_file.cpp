// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_file.h>

#include "elf_file_p.h"
#include "file_name_p.h"
#include "logging_p.h"
#include "qt_meta_data_p.h"

#include <QFile>
#include <QJsonArray>
#include <QVersionNumber>

#include <cerrno>
#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

// The ELF header of the program that links the host library, which the linker places
// here: the machine, class and byte order that this host loads.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace LumoPluginHost {

class PluginFileData : public QSharedData
{
public:
    QString path;
    Result access;
    ElfFile elf;
    QJsonObject metaData;
};

namespace {

Result accessFailure(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return Result::failure(Reason::Missing, QStringLiteral("no such file or directory"));
    // A link that leads to itself, or round a loop of links, leads to no file at all.
    if (error == ELOOP)
        return Result::failure(Reason::NotAFile, QStringLiteral("a link that leads to itself"));
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return Result::failure(Reason::Unreadable, QStringLiteral("cannot read the file: %1").arg(text));
}

// Why a plug-in of another Qt is refused; minorVersion < 0 when only the Qt Core library
// it links tells its Qt.
Result otherQt(int majorVersion, int minorVersion)
{
    const QString built = minorVersion < 0 ? QString::number(majorVersion)
                                           : QStringLiteral("%1.%2").arg(majorVersion).arg(minorVersion);
    return Result::failure(Reason::OtherQt, QStringLiteral("built for Qt %1, but this host runs Qt %2")
                                                .arg(built, QString::fromLatin1(qVersion())));
}

Result notAPlugin(const QString &why)
{
    return Result::failure(Reason::NotAPlugin, QStringLiteral("not a Qt plug-in: ") + why);
}

QString machineName(int machine)
{
    struct Name
    {
        int machine;
        const char *name;
    };
    static const Name names[] = {
        {EM_386, "i386"},          {EM_X86_64, "x86-64"},   {EM_ARM, "ARM"},
        {EM_AARCH64, "AArch64"},   {EM_S390, "s390"},       {EM_PPC, "PowerPC"},
        {EM_PPC64, "PowerPC 64"},  {EM_MIPS, "MIPS"},       {EM_RISCV, "RISC-V"},
        {EM_SPARCV9, "SPARC V9"},  {EM_IA_64, "IA-64"},     {EM_ALPHA, "Alpha"},
        {EM_SH, "SuperH"},         {EM_PARISC, "PA-RISC"},  {EM_68K, "m68k"},
        {258, "LoongArch"},
    };
    for (const Name &name : names) {
        if (name.machine == machine)
            return QString::fromLatin1(name.name);
    }
    return QStringLiteral("machine %1").arg(machine);
}

QString platformName(int machine, int bits, bool bigEndian)
{
    return QStringLiteral("%1 (%2-bit, %3)")
        .arg(machineName(machine))
        .arg(bits)
        .arg(bigEndian ? QStringLiteral("big-endian") : QStringLiteral("little-endian"));
}

// A file built for another processor, class or byte order: the dynamic loader would
// refuse it with a message that names none of them.
Result otherMachine(const ElfFile &elf)
{
    const int machine = __ehdr_start.e_machine;
    const int bits = __ehdr_start.e_ident[EI_CLASS] == ELFCLASS64 ? 64 : 32;
    const bool bigEndian = __ehdr_start.e_ident[EI_DATA] == ELFDATA2MSB;
    if (elf.machine() == machine && elf.bits() == bits && elf.isBigEndian() == bigEndian)
        return Result();
    return Result::failure(Reason::OtherMachine, QStringLiteral("built for %1, but this host runs on %2")
                                                     .arg(platformName(elf.machine(), elf.bits(), elf.isBigEndian()),
                                                          platformName(machine, bits, bigEndian)));
}

} // namespace

PluginFile::PluginFile(const QString &path) : d(new PluginFileData)
{
    d->path = path.isEmpty() ? QString() : FileName::absolute(path);
    // stat before open: a FIFO or a device is never opened, not even without blocking.
    struct stat status;
    if (d->path.isEmpty())
        d->access = accessFailure(ENOENT);
    else if (::stat(FileName::encode(d->path).constData(), &status) != 0)
        d->access = accessFailure(errno);
    else if (!S_ISREG(status.st_mode))
        d->access = Result::failure(Reason::NotAFile, QStringLiteral("not a file"));
    if (!d->access)
        return;
    // A name that Qt cannot open is read through a descriptor; loadability() says why Qt
    // cannot load it.
    const int fd = ::open(FileName::encode(d->path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        d->access = accessFailure(errno);
        return;
    }
    d->elf = ElfFile::read(QStringLiteral("/proc/self/fd/%1").arg(fd));
    ::close(fd);
    if (d->elf.openError()) {
        d->access = accessFailure(d->elf.openError());
        return;
    }
    // The metadata from the bytes that the reader read, in this Qt's form; the other major
    // version's form only names its Qt. Never a map of the file: a file cut while mapped
    // raises SIGBUS in whoever touches the pages it lost.
    const int named = d->elf.qtMetaDataVersion();
    if (d->elf.isElf() && (named == 0 || (named >> 16) == QT_VERSION_MAJOR))
        d->metaData = QtMetaData::toJson(d->elf.qtMetaData());
    qCDebug(lcPluginHost) << d->path << "names Qt" << QString::number(qtVersion(), 16) << "and links Qt Core"
                          << linkedQtMajor();
}

PluginFile::PluginFile(const PluginFile &other) = default;
PluginFile &PluginFile::operator=(const PluginFile &other) = default;
PluginFile::~PluginFile() = default;

QString PluginFile::path() const
{
    return d->path;
}

Result PluginFile::access() const
{
    return d->access;
}

bool PluginFile::isElf() const
{
    return d->elf.isElf();
}

QJsonObject PluginFile::metaData() const
{
    return d->metaData;
}

QString PluginFile::key() const
{
    const QJsonArray keys = d->metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    return keys.size() == 1 ? keys.first().toString() : QString();
}

int PluginFile::qtVersion() const
{
    const int version = d->metaData.value(QLatin1String("version")).toInt();
    return version ? version >> 8 << 8 : d->elf.qtMetaDataVersion();
}

int PluginFile::linkedQtMajor() const
{
    for (const int major : {5, 6}) {
        if (d->elf.neededLibraries().contains(QStringLiteral("libQt%1Core.so.%1").arg(major)))
            return major;
    }
    return 0;
}

QStringList PluginFile::exportedFunctions() const
{
    return d->elf.exportedFunctions();
}

bool PluginFile::exportsInstance() const
{
    return exportedFunctions().contains(QLatin1String("qt_plugin_instance"));
}

QStringList PluginFile::neededLibraries() const
{
    return d->elf.neededLibraries();
}

bool PluginFile::hasRelro() const
{
    return d->elf.hasRelro();
}

bool PluginFile::bindsNow() const
{
    return d->elf.bindsNow();
}

bool PluginFile::hasStackHeader() const
{
    return d->elf.hasStackHeader();
}

bool PluginFile::hasExecutableStack() const
{
    return d->elf.hasExecutableStack();
}

QString PluginFile::hardeningProblem() const
{
    if (!d->access)
        return d->access.message();
    if (!isElf())
        return QStringLiteral("not an ELF file");
    if (!hasRelro())
        return QStringLiteral("no RELRO segment");
    if (hasExecutableStack())
        return QStringLiteral("an executable stack");
    if (!hasStackHeader())
        return QStringLiteral("no GNU_STACK segment (the stack may be executable)");
    if (!bindsNow())
        return QStringLiteral("not bound immediately (no BIND_NOW)");
    return QString();
}

Result PluginFile::loadability() const
{
    if (!d->access)
        return d->access;
    if (!FileName::isQtNameable(d->path))
        return Result::failure(Reason::CannotLoad, QStringLiteral("cannot load: Qt cannot open a file whose name is "
                                                                  "not valid UTF-8; load it under another name"));
    if (!isElf())
        return notAPlugin(QStringLiteral("not an ELF file"));
    if (const Result machine = otherMachine(d->elf); !machine)
        return machine;
    if (d->metaData.isEmpty()) {
        // A plug-in of the other major version, whose metadata this Qt cannot read: refused
        // before any of its code, or the other Qt's, is loaded. Its metadata header names
        // its Qt; failing that (an older form), the Qt Core library it links does, for a
        // file that is a plug-in at all: a plain library of the other Qt is no plug-in for
        // its host either.
        const int version = d->elf.qtMetaDataVersion();
        if (version && (version >> 16) != QT_VERSION_MAJOR)
            return otherQt(version >> 16, (version >> 8) & 0xff);
        const int linkedMajor = linkedQtMajor();
        if (exportsInstance() && linkedMajor && linkedMajor != QT_VERSION_MAJOR)
            return otherQt(linkedMajor, -1);
        const QString linked = linkedMajor && linkedMajor != QT_VERSION_MAJOR
                                   ? QStringLiteral(" (a library of Qt %1)").arg(linkedMajor)
                                   : QString();
        if (!exportsInstance())
            return notAPlugin(QStringLiteral("the library has no plug-in metadata and exports no qt_plugin_instance")
                              + linked);
        return notAPlugin(QStringLiteral("the library has no plug-in metadata"));
    }
    // Qt loads plug-ins of its own major version built against no newer minor release than
    // the Qt it runs on; the patch level does not count (Qt 5 before 5.15 records it).
    const int version = d->metaData.value(QLatin1String("version")).toInt();
    const QVersionNumber running = QVersionNumber::fromString(QLatin1String(qVersion()));
    if ((version >> 16) != QT_VERSION_MAJOR || ((version >> 8) & 0xff) > running.minorVersion())
        return otherQt(version >> 16, (version >> 8) & 0xff);
    return Result();
}

QStringList PluginFile::entryPoints()
{
#if QT_VERSION_MAJOR >= 6
    return {QStringLiteral("qt_plugin_instance"), QStringLiteral("qt_plugin_query_metadata_v2")};
#else
    return {QStringLiteral("qt_plugin_instance"), QStringLiteral("qt_plugin_query_metadata")};
#endif
}

} // namespace LumoPluginHost
