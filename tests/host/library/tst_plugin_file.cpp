// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What a host decides of a plug-in file before loading anything: whether it can read it,
// whether it may load it and why not, and how it is hardened.

#include "tiny_elf.h"

#include <LumoPluginHost/plugin_file.h>

#include <QtTest>

#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>

#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using LumoPluginHost::PluginFile;
using LumoPluginHost::Reason;
using LumoPluginHost::Result;

namespace {

const QString modulePath = QStringLiteral(PLUGIN_FILE);
// The major version that this build is not: 5 on a Qt 6 build, 6 on a Qt 5 build. The files that
// must be refused as another Qt's are made with it.
const int otherMajor = QT_VERSION_MAJOR == 5 ? 6 : 5;

// A file that cannot be opened gives an empty array, not an error, so callers that patch the bytes
// check that they found their place first. readAll reads to the end whatever size is reported,
// which /proc/self/maps needs, as its size is given as 0.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The whole message expected for a plug-in of another Qt. Given 5.15 it reads "built for Qt 5.15,
// but this host runs Qt" and then the version of the Qt library running now, which qVersion()
// tells, not the one compiled against.
QString otherQt(const QString &built)
{
    return QStringLiteral("built for Qt %1, but this host runs Qt %2").arg(built, QString::fromLatin1(qVersion()));
}

// A small file of this machine's class and byte order that links this Qt's Core.
TinyElf nativeElf()
{
    TinyElf elf;
    elf.bits = int(sizeof(void *) * 8);
    elf.bigEndian = Q_BYTE_ORDER == Q_BIG_ENDIAN;
    // The placeholder stands twice and one arg() fills both: libQt6Core.so.6 on Qt 6.
    elf.needed = QStringList{QStringLiteral("libQt%1Core.so.%1").arg(QT_VERSION_MAJOR)};
    return elf;
}

// access() as a user who is not the files' owner sees it: root reads everything, so as
// root it is asked in a child that has become nobody.
Result accessAsOther(const QString &path)
{
    // Without root's rights the permissions already bind this process, so no child is needed.
    if (::geteuid() != 0)
        return PluginFile(path).access();
    int channel[2];
    // No row of the table expects BadReport, so trouble with the pipe or the child shows as a
    // failed comparison and not as an answer about the file.
    if (::pipe(channel) != 0)
        return Result::failure(Reason::BadReport, QStringLiteral("no pipe"));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const Result result = PluginFile(path).access();
        // The reason's number, a space, then the message. The message has spaces of its own, so
        // the parent splits at the first one only.
        const QByteArray report = QByteArray::number(int(result.reason())) + ' ' + result.message().toUtf8();
        // The child leaves by _exit, because it is a copy of the whole test: a return would run
        // the remaining tests twice and the destructors that remove the scratch folder. A report
        // written only in part ends with status 1, which the parent takes as no report.
        const bool written = ::write(channel[1], report.constData(), std::size_t(report.size())) == report.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[256];
    // read returns 0 only when no writing end is open any more, which is why the parent closes its
    // own copy before this loop. The child is waited for afterwards, so it can never be stuck
    // writing to a pipe that nobody empties.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, int(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const int space = report.indexOf(' ');
    // An empty report has no space in it, so indexOf gives -1 and it is refused here before it is
    // split.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || space < 0)
        return Result::failure(Reason::BadReport, QStringLiteral("the child did not report"));
    return Result::failure(Reason(report.left(space).toInt()), QString::fromUtf8(report.mid(space + 1)));
}

} // namespace

// The tests read files and never load one. Each table is built by the _data slot of the same name,
// which writes the files it needs into one scratch folder, and the test slot then makes a fresh
// PluginFile for the row's path. The files are the real module, patched or shortened copies of it,
// tiny ELF files from TinyElf, and fixtures from the build. initTestCase prepares the paths that
// access() is asked about. The folder is shared by all tables, so two that use one file name, as
// with text.so, must write the same bytes.
class TestPluginFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void module();
    void access_data();
    void access();
    void fifoIsNotOpened();
    void loadability_data();
    void loadability();
    void hardening_data();
    void hardening();
    void metaDataAsQtReadsIt_data();
    void metaDataAsQtReadsIt();

private:
    QString scratchFile(const char *name, const QByteArray &bytes);

    QTemporaryDir m_scratch;
};

// Gives the path written, or an empty one if writing failed. An empty path is answered as a
// missing file, so such a row fails in its test instead of passing unnoticed. An existing file of
// that name is overwritten.
QString TestPluginFile::scratchFile(const char *name, const QByteArray &bytes)
{
    const QString path = m_scratch.filePath(QString::fromLatin1(name));
    return writeFile(path, bytes) ? path : QString();
}

void TestPluginFile::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // Searchable by the user of accessAsOther, so that only what a row closes is closed.
    QVERIFY(QFile::setPermissions(m_scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther));
    // Readable by everybody, so that only its kind can be the reason for refusing it. The same
    // holds for the folder made next, whose name ends as a library's does.
    QCOMPARE(::mkfifo(QFile::encodeName(m_scratch.filePath("fifo.so")).constData(), 0644), 0);
    QVERIFY(QDir(m_scratch.path()).mkdir("folder.so"));
    QVERIFY(QFile::link(modulePath, m_scratch.filePath("link.so")));
    QVERIFY(QFile::copy(modulePath, m_scratch.filePath("closed.so")));
    // Nobody may read it, not even its owner. The right is taken away after the copy, which has to
    // write the file first.
    QVERIFY(QFile::setPermissions(m_scratch.filePath("closed.so"), QFileDevice::WriteOwner));
    QVERIFY(QDir(m_scratch.path()).mkdir("locked"));
    QVERIFY(QFile::copy(modulePath, m_scratch.filePath("locked/plugin.so")));
    // Without the right to search, the folder's names can be listed but nothing in it can be
    // reached. This has to come after the copy into it, which needs that right.
    QVERIFY(QFile::setPermissions(m_scratch.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ReadOther));
}

// QtTest calls this after the last test even if some failed, and m_scratch removes its folder
// later, when the test object is destroyed. Without the search right on locked, a user other than
// root could not delete the file in it.
void TestPluginFile::cleanupTestCase()
{
    // So that the scratch folder can be removed.
    QFile::setPermissions(m_scratch.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner);
}

void TestPluginFile::module()
{
    // Made from a relative path, so that the next comparison shows path() to be absolute.
    const PluginFile file(QDir::current().relativeFilePath(modulePath));
    QCOMPARE(file.path(), QFileInfo(modulePath).absoluteFilePath());
    QVERIFY(file.access());
    QVERIFY(file.isElf());
    QCOMPARE(file.key(), QStringLiteral("AlarmManagerUI"));
    QCOMPARE(file.exportedFunctions(), PluginFile::entryPoints());
    // The version is packed as major, minor and a zero byte for the patch level: Qt 6.5 gives 6 <<
    // 16 | 5 << 8, that is 0x060500. The shifts bind more tightly than the bitwise or.
    QCOMPARE(file.qtVersion(), QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR << 8);
    QCOMPARE(file.linkedQtMajor(), QT_VERSION_MAJOR);
    QVERIFY(file.neededLibraries().contains(QStringLiteral("libQt%1Core.so.%1").arg(QT_VERSION_MAJOR)));
    // An empty text means that no hardening is lacking.
    QCOMPARE(file.hardeningProblem(), QString());
    QVERIFY(file.loadability());
    // Copies share what was read.
    const PluginFile copy = file;
    QCOMPARE(copy.metaData(), file.metaData());
    // Read, not loaded.
    QVERIFY(!contents(QStringLiteral("/proc/self/maps")).contains(QFileInfo(modulePath).canonicalFilePath().toUtf8()));
}

void TestPluginFile::access_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // its key
    QTest::addColumn<QString>("message");

    const QString missing = QStringLiteral("no such file or directory");
    const QString denied = QStringLiteral("cannot read the file: permission denied");
    QTest::newRow("the module") << modulePath << "" << QString();
    QTest::newRow("through a link") << m_scratch.filePath("link.so") << "" << QString();
    QTest::newRow("missing") << m_scratch.filePath("gone.so") << "missing" << missing;
    QTest::newRow("in a missing folder") << m_scratch.filePath("gone/plugin.so") << "missing" << missing;
    // Here the system reports that a part of the path is not a folder, a different error from that
    // of a missing name, yet the same reason and message are expected.
    QTest::newRow("under a file") << modulePath + "/plugin.so" << "missing" << missing;
    QTest::newRow("empty path") << QString() << "missing" << missing;
    QTest::newRow("folder") << m_scratch.filePath("folder.so") << "not-a-file" << "not a file";
    QTest::newRow("FIFO") << m_scratch.filePath("fifo.so") << "not-a-file" << "not a file";
    // Anybody may read this device, so only its kind speaks against it.
    QTest::newRow("device") << "/dev/null" << "not-a-file" << "not a file";
    QTest::newRow("no read permission") << m_scratch.filePath("closed.so") << "unreadable" << denied;
    QTest::newRow("in a folder that cannot be searched")
        << m_scratch.filePath("locked/plugin.so") << "unreadable" << denied;
}

void TestPluginFile::access()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    // Only the rows that depend on permissions need the child. The others are asked in this
    // process, whoever runs it.
    const Result result = reason == "unreadable" ? accessAsOther(path) : PluginFile(path).access();
    QCOMPARE(result.message(), message);
    QCOMPARE(result.reasonKey(), reason);
    // Every later answer starts from access(), where this process sees the same failure.
    const PluginFile file(path);
    // Run as root, this process can read closed.so, so its own access() does not give the row's
    // reason and the checks below are left out for such a row.
    if (!reason.isEmpty() && file.access().reasonKey() == reason) {
        QCOMPARE(file.loadability().reason(), file.access().reason());
        QVERIFY(file.metaData().isEmpty());
        QVERIFY(!file.isElf());
    }
}

void TestPluginFile::fifoIsNotOpened()
{
    // Opening a FIFO for reading waits for a writer; a host must never wait.
    QElapsedTimer timer;
    timer.start();
    const PluginFile file(m_scratch.filePath("fifo.so"));
    QCOMPARE(file.access().reasonKey(), QStringLiteral("not-a-file"));
    // The check for hardening must look at the kind of file first as well, since it would have to
    // open the file to read it.
    QCOMPARE(file.hardeningProblem(), QStringLiteral("not a file"));
    // An open that waits for good would never reach this line. The limit of five seconds catches a
    // wait that ends by itself.
    QVERIFY(timer.elapsed() < 5000);
}

void TestPluginFile::loadability_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // its key
    QTest::addColumn<QString>("message");

    QVERIFY(m_scratch.isValid());
    TinyElf otherNote = nativeElf();
    // On a Qt 5 host the foreign file is a Qt 6 one with a note. On a Qt 6 host the condition
    // below turns it into a Qt 5 one with a block. The minor version 4 comes back in the expected
    // message, as 6.4 or 5.4.
    otherNote.metaData = TinyElf::MetaData::Qt6Note;
    otherNote.qtMajor = otherMajor;
    otherNote.qtMinor = 4;
    if (otherMajor == 5)
        otherNote.metaData = TinyElf::MetaData::Qt5Block;
    // Links the other Qt's Core and is given no metadata. Alone it counts as a plain library; with
    // an instance function added, further down, it counts as a plug-in of the other Qt.
    TinyElf otherCore = nativeElf();
    otherCore.needed = QStringList{QStringLiteral("libQt%1Core.so.%1").arg(otherMajor)};
    TinyElf instanceOnly = nativeElf();
    instanceOnly.functions = QStringList{QStringLiteral("qt_plugin_instance")};
    // The module with a newer minor version in its metadata header: the byte after the
    // major version, in the block or the note that this Qt reads.
    QByteArray newer = contents(modulePath);
    // Both marks are 12 bytes long, the first counting its closing null byte, so the header starts
    // 12 bytes after the match. If the mark is not there, -1 + 12 gives 11 and the check below
    // stops the table.
    const int header = QT_VERSION_MAJOR >= 6 ? newer.indexOf(QByteArray("qt-project!", 12)) + 12
                                             : newer.indexOf("QTMETADATA !") + 12;
    QVERIFY(header >= 12);
    // Makes sure that the byte really is the major version before the one after it is changed.
    QCOMPARE(int(newer[header + 1]), QT_VERSION_MAJOR);
    newer[header + 2] = char(QT_VERSION_MINOR + 1);

    QTest::newRow("the module") << modulePath << "" << QString();
    QTest::newRow("a newer Qt") << scratchFile("newer.so", newer) << "other-qt"
                                << otherQt(QStringLiteral("%1.%2").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR + 1));
    QTest::newRow("the other Qt's block") << QStringLiteral(FOREIGN_QT_PLUGIN) << "other-qt"
                                          << otherQt(otherMajor == 5 ? "5.15" : "6.5");
    QTest::newRow("the other Qt's metadata header")
        << scratchFile("other.so", otherNote.bytes()) << "other-qt" << otherQt(QStringLiteral("%1.4").arg(otherMajor));
    // A plain library of the other Qt is no plug-in for the other host either.
    QTest::newRow("the other Qt's Core only")
        << scratchFile("other-core.so", otherCore.bytes()) << "not-a-plugin"
        << QStringLiteral("not a Qt plug-in: the library has no plug-in metadata and exports no qt_plugin_instance "
                          "(a library of Qt %1)")
               .arg(otherMajor);
    // The function is exported, so the message expected here ends after the metadata; the next row
    // lacks both and its message names both.
    QTest::newRow("no metadata, an instance function")
        << scratchFile("instance.so", instanceOnly.bytes()) << "not-a-plugin"
        << "not a Qt plug-in: the library has no plug-in metadata";
    QTest::newRow("no metadata, no instance function")
        << QStringLiteral(GUI_LIBRARY) << "not-a-plugin"
        << "not a Qt plug-in: the library has no plug-in metadata and exports no qt_plugin_instance";
    QTest::newRow("text") << scratchFile("text.so", "not a library\n") << "not-a-plugin"
                          << "not a Qt plug-in: not an ELF file";
    QTest::newRow("missing") << m_scratch.filePath("gone.so") << "missing" << "no such file or directory";

    TinyElf otherCoreInstance = otherCore;
    otherCoreInstance.functions = QStringList{QStringLiteral("qt_plugin_instance")};
    // With no metadata to read a minor version from, the message can name only the major one,
    // taken from the Core library that the file links.
    QTest::newRow("the other Qt's Core and an instance function")
        << scratchFile("other-core-instance.so", otherCoreInstance.bytes()) << "other-qt"
        << otherQt(QString::number(otherMajor));
#if defined(__x86_64__)
    const QString here = QStringLiteral("x86-64 (64-bit, little-endian)");
    const quint16 foreignMachine = EM_AARCH64;
    const QString foreign = QStringLiteral("AArch64 (64-bit, little-endian)");
#elif defined(__aarch64__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const QString here = QStringLiteral("AArch64 (64-bit, little-endian)");
    const quint16 foreignMachine = EM_X86_64;
    const QString foreign = QStringLiteral("x86-64 (64-bit, little-endian)");
#else
    QSKIP("the rows of other machines name this one, which they know only on x86-64 and AArch64");
#endif
    // Gives the whole message for a file of another machine. It refers to here, a local of this
    // function, and so must not be used after the function returns.
    auto builtFor = [&here](const QString &platform) {
        return QStringLiteral("built for %1, but this host runs on %2").arg(platform, here);
    };
    // The module with another machine in its header: every other byte is a plug-in's.
    QByteArray otherMachine = contents(modulePath);
    // The bytes put in are as many as those taken out, so nothing in the file moves and its
    // offsets stay right. The field lies 18 bytes into the header, after 16 bytes of
    // identification and 2 of file type.
    otherMachine.replace(int(offsetof(Elf64_Ehdr, e_machine)), int(sizeof foreignMachine),
                         QByteArray(reinterpret_cast<const char *>(&foreignMachine), int(sizeof foreignMachine)));
    QTest::newRow("the module for another processor")
        << scratchFile("other-machine.so", otherMachine) << "other-machine" << builtFor(foreign);
    TinyElf narrow = nativeElf();
    narrow.bits = 32;
    // The file carries this Qt's metadata and version, so the machine is the only thing left to
    // refuse it for.
    narrow.metaData = QT_VERSION_MAJOR >= 6 ? TinyElf::MetaData::Qt6Note : TinyElf::MetaData::Qt5Block;
    narrow.qtMajor = QT_VERSION_MAJOR;
    QTest::newRow("a 32-bit plug-in of this Qt")
        << scratchFile("narrow.so", narrow.bytes()) << "other-machine" << builtFor(QStringLiteral("i386 (32-bit, little-endian)"));
    // Copied from narrow to keep that metadata; only the width goes back to 64 and the byte order
    // changes.
    TinyElf bigEndian = narrow;
    bigEndian.bits = 64;
    bigEndian.bigEndian = true;
    QTest::newRow("a big-endian plug-in of this Qt")
        << scratchFile("big-endian.so", bigEndian.bytes()) << "other-machine"
        << builtFor(QStringLiteral("PowerPC 64 (64-bit, big-endian)"));
}

void TestPluginFile::loadability()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    const Result result = PluginFile(path).loadability();
    QCOMPARE(result.message(), message);
    QCOMPARE(result.reasonKey(), reason);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Mapped files are listed under their resolved paths, hence the canonical one. For a missing
    // file it is empty, and an empty text is contained in everything, so that case is let through
    // first.
    QVERIFY(canonical.isEmpty() || !contents(QStringLiteral("/proc/self/maps")).contains(canonical.toUtf8()));
}

void TestPluginFile::hardening_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");

    QVERIFY(m_scratch.isValid());
    struct Variant
    {
        const char *name;
        bool relro;
        TinyElf::Stack stack;
        TinyElf::Binding binding;
        const char *problem;
    };
    // The first row is the hardened file and each row after it changes one property of it, so the
    // problem named can only come from that property.
    const Variant variants[] = {
        {"hardened", true, TinyElf::Stack::NotExecutable, TinyElf::Binding::Flags1, ""},
        {"no RELRO", false, TinyElf::Stack::NotExecutable, TinyElf::Binding::Flags1, "no RELRO segment"},
        {"an executable stack", true, TinyElf::Stack::Executable, TinyElf::Binding::Flags1, "an executable stack"},
        {"no stack header", true, TinyElf::Stack::None, TinyElf::Binding::Flags1,
         "no GNU_STACK segment (the stack may be executable)"},
        {"bound lazily", true, TinyElf::Stack::NotExecutable, TinyElf::Binding::Lazy,
         "not bound immediately (no BIND_NOW)"},
    };
    for (const Variant &variant : variants) {
        TinyElf elf = nativeElf();
        elf.relro = variant.relro;
        elf.stack = variant.stack;
        elf.binding = variant.binding;
        // The row's name becomes the file's: "no RELRO" is written to no-RELRO.so. Each variant
        // thus has a file of its own.
        const QByteArray name = QByteArray(variant.name).replace(' ', '-') + ".so";
        QTest::newRow(variant.name) << scratchFile(name.constData(), elf.bytes()) << variant.problem;
    }
    QTest::newRow("the module") << modulePath << "";
    QTest::newRow("a fixture bound lazily") << QStringLiteral(LAZY_PLUGIN) << "not bound immediately (no BIND_NOW)";
    // For a file that cannot be judged, the reason why takes the place of a problem; it is never
    // the empty text of a hardened file.
    QTest::newRow("text") << scratchFile("text.so", "not a library\n") << "not an ELF file";
    QTest::newRow("missing") << m_scratch.filePath("gone.so") << "no such file or directory";
}

void TestPluginFile::hardening()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    QCOMPARE(PluginFile(path).hardeningProblem(), problem);
}

void TestPluginFile::metaDataAsQtReadsIt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");

#if QT_VERSION_MAJOR >= 6
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    QTest::newRow("the module") << modulePath << true;
    QTest::newRow("bound lazily") << QStringLiteral(LAZY_PLUGIN) << true;
    QTest::newRow("debug metadata") << QStringLiteral(FIXTURE_DIR "/libdebug_metadata_plugin.so") << true;
    // The test fails with the path if Qt's own plug-ins named here are not installed; it does not
    // skip them.
    QTest::newRow("Qt's GIF plug-in") << qtPlugins + "/imageformats/libqgif.so" << true;
    QTest::newRow("Qt's xcb plug-in") << qtPlugins + "/platforms/libqxcb.so" << true;
#if QT_VERSION_MAJOR < 6
    // Qt Designer's components, three static plug-ins with a block each: Qt reads the last.
    const QString libraries = QLibraryInfo::location(QLibraryInfo::LibrariesPath);
    QTest::newRow("several blocks") << libraries + "/libQt5DesignerComponents.so.5" << true;
#endif

    // Copies of the module cut short, as a file being written or shrunk is when it is read.
    const QByteArray module = contents(modulePath);
    const int header = QT_VERSION_MAJOR >= 6 ? module.indexOf(QByteArray("qt-project!", 12)) + 12
                                             : module.indexOf("QTMETADATA !") + 12;
    QVERIFY(header >= 12);
    // Six bytes past the start of the header the mark is still whole but what follows is cut off,
    // so a reader that trusts the mark alone would run past the end.
    QTest::newRow("cut in the metadata") << scratchFile("cut-in-metadata.so", module.left(header + 6)) << false;
    // One byte less matters only to Qt 5, which goes through the section headers; linkers usually
    // put their table at the end of the file.
    QTest::newRow("cut one byte short") << scratchFile("cut-short.so", module.left(module.size() - 1))
                                        << (QT_VERSION_MAJOR >= 6);
    // Without section headers, as size-minded builds strip: Qt 6 finds its note through the
    // program headers, Qt 5 its block through the sections only.
    QByteArray stripped = module;
    // Zeros of the same length are written over the fields, so the rest of the file keeps its
    // place.
    stripped.replace(int(offsetof(Elf64_Ehdr, e_shoff)), int(sizeof(Elf64_Off)), QByteArray(sizeof(Elf64_Off), '\0'));
    stripped.replace(int(offsetof(Elf64_Ehdr, e_shnum)), 4, QByteArray(4, '\0')); // and e_shstrndx
    QTest::newRow("no section headers") << scratchFile("stripped.so", stripped) << (QT_VERSION_MAJOR >= 6);
}

// What the host reads is what Qt's own reader reads, without its map of the file.
void TestPluginFile::metaDataAsQtReadsIt()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    // Must come first: for a missing file both readers give an empty object, and a row that
    // expects none would pass.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QJsonObject metaData = PluginFile(path).metaData();
    QCOMPARE(metaData, QPluginLoader(path).metaData());
    // The comparison above also holds when both readers find nothing, so whether anything was
    // found is checked separately.
    QCOMPARE(!metaData.isEmpty(), found);
}

QTEST_GUILESS_MAIN(TestPluginFile)
#include "tst_plugin_file.moc"
