// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host where the world goes wrong around it: a full disk, a reader that stops early,
// file names that are no UTF-8, files that cannot be reached, and plug-in texts that try to
// forge lines of the text report.

#include "peak_memory.h"
#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <csignal>

#include <unistd.h>

namespace {

const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;
// A QByteArray, so that + joins it to the literals of the expected error texts, which begin with
// the host's name.
const QByteArray hostName = LUMO_HOST_NAME;

using Run = ProgramRun::Result;
using HostReport::plugins;

// A file that cannot be opened gives the same empty array as an empty file, so callers check for
// emptiness where it matters.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the path as bytes, since a QString cannot carry a name such as "lib\377.so" unchanged to
// the system. An existing file is replaced.
bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure too: fewer bytes than asked for would leave a damaged
    // module.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() comes first in the condition, so that the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}

QString fixture(const char *name)
{
    return QString::fromUtf8(fixtureDir) + QLatin1Char('/') + QString::fromUtf8(name);
}

} // namespace

class TestLumoHostFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void reportToFullDisk_data();
    void reportToFullDisk();
    void screenshotToFullDisk();
    void jsonWithFullTemporaryFolder();
    void readerClosesEarly_data();
    void readerClosesEarly();
    void fileNamesByTheirBytes_data();
    void fileNamesByTheirBytes();
    void standInsCostNoMemory();
    void standInsLeaveNothing_data();
    void standInsLeaveNothing();
    void reasons_data();
    void reasons();
    void forgedLinesEscaped_data();
    void forgedLinesEscaped();
    void forgingTextsInJson();
    void realFilesAsTheyAre_data();
    void realFilesAsTheyAre();

private:
    // A 64 KB tmpfs filled to its last block; skips the test where it cannot be mounted.
    bool mountFullDisk();
    // An empty 16 MB tmpfs, for a temporary folder on a file system of its own.
    bool mountTemporaryFolder();
    // A runtime folder of the test's own, as Qt wants it.
    QString runtimeFolder();

    QTemporaryDir m_scratch { QDir::tempPath() + "/lumo-faults-XXXXXX" };
    // Only the folder under the mount. The disk must be unmounted before this object is destroyed,
    // as a folder in use as a mount point cannot be removed.
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    Run m_forgingTexts;
};

// QTemporaryDir opens its folder to the owner alone. Without read and search rights for others,
// the runs as nobody in reasons() would stop at this folder and not at the fault each row sets up.
void TestLumoHostFaults::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // Reachable for the runs as nobody.
    QVERIFY(QFile::setPermissions(m_scratch.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

void TestLumoHostFaults::cleanup()
{
    // Runs after each row, failed ones too. MNT_DETACH takes the disk out of the tree even while a
    // file on it is still open. If unmounting fails, the flag stays set and the next cleanup tries
    // again.
    if (m_mounted && ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH) == 0)
        m_mounted = false;
}

void TestLumoHostFaults::cleanupTestCase()
{
    // So that the scratch folder can be removed.
    QFile::setPermissions(m_scratch.filePath("closed"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Names that are not valid UTF-8, which QTemporaryDir cannot name to remove them.
    for (const char *folder : {"beside", "alone"}) {
        const QByteArray path = QFile::encodeName(m_scratch.filePath(QString::fromLatin1(folder)));
        // opendir() gives null when the data function never made the folder, and then there is
        // nothing to remove.
        if (DIR *dir = ::opendir(path.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                // d_name holds the raw bytes, so the byte 0xFF reaches unlink() unchanged. Only
                // plain files are in these folders; the emptied folders are left to QTemporaryDir.
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlink((path + '/' + entry->d_name).constData());
            }
            ::closedir(dir);
        }
    }
}

QString TestLumoHostFaults::runtimeFolder()
{
    const QString folder = m_scratch.filePath("runtime");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool TestLumoHostFaults::mountTemporaryFolder()
{
    const QByteArray point = QFile::encodeName(m_mountPoint.path());
    if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=16m,mode=1777") != 0)
        return false;
    m_mounted = true;
    return true;
}

// Only mounts the empty disk. The caller skips its test on false and calls fill() itself, after
// writing whatever must already be on the disk.
bool TestLumoHostFaults::mountFullDisk()
{
    const QByteArray point = QFile::encodeName(m_mountPoint.path());
    if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    m_mounted = true;
    return true;
}

// Fills the disk at folder to its last block.
static void fill(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    // 64 KB hold sixteen blocks of 4096 bytes, so the loop ends after at most sixteen writes, or
    // sooner where another file takes room.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {}
    // Read before close(), which may change errno. It shows that the writing ended for want of
    // space and not for another reason.
    QCOMPARE(errno, ENOSPC);
    ::close(fd);
}

void TestLumoHostFaults::reportToFullDisk_data()
{
    QTest::addColumn<QStringList>("arguments");

    const QString module = QString::fromUtf8(modulePath);
    QTest::newRow("text report") << QStringList { module };
    QTest::newRow("JSON report") << QStringList { "--json", module };
    QTest::newRow("validation table") << QStringList { "--validate", module };
    QTest::newRow("validation JSON") << QStringList { "--validate", "--json", module };
}

void TestLumoHostFaults::reportToFullDisk()
{
    QFETCH(QStringList, arguments);
    if (!mountFullDisk())
        QSKIP("cannot mount a tmpfs here (not root?)");
    fill(m_mountPoint.path());
    const QString report = m_mountPoint.filePath("report");
    const Run run = ProgramRun::host(arguments).outputFile(report).run();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, hostName + ": cannot write the report: No space left on device\n");
}

void TestLumoHostFaults::screenshotToFullDisk()
{
    if (!mountFullDisk())
        QSKIP("cannot mount a tmpfs here (not root?)");
    const QString picture = m_mountPoint.filePath("home.png");
    const QByteArray old = "the old picture";
    QVERIFY(writeFile(QFile::encodeName(picture), old));
    fill(m_mountPoint.path());

    const Run run = ProgramRun::host({ "--screenshot", picture, QString::fromUtf8(modulePath) }).run();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, hostName + ": cannot write the screenshot " + picture.toUtf8() + ": No space left on device\n");
    // The old picture stays as it was, and nothing is left beside it.
    QCOMPARE(readFile(picture), old);
    QCOMPARE(QDir(m_mountPoint.path()).entryList(QDir::Files), QStringList({ "filler", "home.png" }));
}

// The JSON report's plug-ins wait in the temporary folder until whether all were fine is
// written; a full one keeps them in memory, and the report is the same.
void TestLumoHostFaults::jsonWithFullTemporaryFolder()
{
    if (!mountFullDisk())
        QSKIP("cannot mount a tmpfs here (not root?)");
    fill(m_mountPoint.path());
    const QStringList arguments{"--json", QString::fromUtf8(modulePath),
                                QString::fromUtf8(fixtureDir) + "/libforging_texts_plugin.so"};
    const Run usual = ProgramRun::host(arguments).run();
    const Run full = ProgramRun::host(arguments).set("TMPDIR", m_mountPoint.path()).run();
    QCOMPARE(full.exitCode, usual.exitCode);
    QCOMPARE(full.err, usual.err);
    QVERIFY(usual.out.contains("\"plugins\": ["));
    QCOMPARE(full.out, usual.out);
}

void TestLumoHostFaults::readerClosesEarly_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Reports longer than a pipe holds: many files that are not there, each named at length.
    QStringList missing;
    for (int index = 0; index < 1000; ++index)
        missing << m_scratch.filePath(QString(200, QLatin1Char('m')) + QString::number(index) + ".so");
    QTest::newRow("text report") << QStringList { "--in-process" } + missing;
    QTest::newRow("JSON report") << QStringList { "--in-process", "--json" } + missing;
    QTest::newRow("validation JSON, after its children")
        << QStringList { "--validate", "--json", QString::fromUtf8(modulePath) } + missing;
    // Files that all pass, so that only the closed pipe fails the run: copies of the module
    // (links would be one file), more of their reports than a pipe holds.
    const QByteArray module = readFile(QString::fromUtf8(modulePath));
    QVERIFY(!module.isEmpty());
    const QString copies = m_scratch.filePath("copies");
    QVERIFY(QDir().mkpath(copies));
    for (int index = 0; index < 100; ++index)
        QVERIFY(writeFile(QFile::encodeName(copies) + "/libcopy" + QByteArray::number(index) + ".so", module));
    QTest::newRow("JSON report of files that pass") << QStringList { "--in-process", "--json", copies };
}

void TestLumoHostFaults::readerClosesEarly()
{
    // lumo-host ... | head -n 1: the host ends with 1, quietly, on either Qt.
    QFETCH(QStringList, arguments);
    QProcess head;
    ProgramRun host = ProgramRun::host(arguments);
    host.outputTo(&head);
    head.start("head", { "-n", "1" });
    const Run run = host.run();
    QVERIFY(!run.cutShort);
    QVERIFY(head.waitForFinished(10000));
    QCOMPARE(head.readAllStandardOutput().count('\n'), 1);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QByteArray err = run.err;
    QVERIFY2(!err.contains("cannot write"), err.right(300).constData());
}

void TestLumoHostFaults::fileNamesByTheirBytes_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("arguments"); // before the path
    QTest::addColumn<bool>("named"); // the file itself, not its folder, is named
    QTest::addColumn<int>("files");

    // Copies of the module, not links, which would be the same file.
    const QByteArray module = readFile(QString::fromUtf8(modulePath));
    QVERIFY(!module.isEmpty());
    const QString beside = m_scratch.filePath("beside");
    const QString alone = m_scratch.filePath("alone");
    for (const QString &folder : { beside, alone }) {
        QVERIFY(QDir().mkpath(folder));
        // The byte 0xFF occurs nowhere in valid UTF-8, so this name has no exact text form.
        QVERIFY(writeFile(QFile::encodeName(folder) + "/lib\377.so", module));
    }
    QVERIFY(writeFile(QFile::encodeName(beside) + "/libok.so", module));

    QTest::newRow("beside a good file") << beside << QStringList() << false << 2;
    QTest::newRow("alone in its folder") << alone << QStringList() << false << 1;
    QTest::newRow("named") << alone << QStringList() << true << 1;
    QTest::newRow("named, in process") << alone << QStringList { "--in-process" } << true << 1;
    QTest::newRow("validated") << alone << QStringList { "--validate" } << true << 1;
}

void TestLumoHostFaults::fileNamesByTheirBytes()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, arguments);
    QFETCH(bool, named);
    QFETCH(int, files);
    const QByteArray bytes = QFile::encodeName(folder) + "/lib\377.so";

    for (const bool json : { false, true }) {
        // QProcess's arguments are texts: the shell makes the byte.
        const QString script = named ? QStringLiteral("d=$1; shift; exec \"$@\" \"$(printf '%s/lib\\377.so' \"$d\")\"")
                                     : QStringLiteral("d=$1; shift; exec \"$@\" \"$d\"");
        QStringList command { "-c", script, "sh", folder, ProgramRun::hostProgram() };
        command << arguments;
        if (json)
            command << "--json";
        const Run run = ProgramRun("sh", command).run();
        QVERIFY2(run.exitCode == 0, run.err.constData());
        if (!json) {
            QVERIFY2(run.out.contains("Plug-in " + QFile::encodeName(folder) + "/lib\\xFF.so"), run.out.constData());
            QCOMPARE(run.out.count("Plug-in /"), files);
            continue;
        }
        const QJsonArray found = plugins(run);
        QCOMPARE(found.size(), files);
        const QJsonObject plugin = found.last().toObject();
        QCOMPARE(plugin.value("file").toString(), folder + QStringLiteral("/lib\uFFFD.so"));
        QCOMPARE(QByteArray::fromBase64(plugin.value("fileBytes").toString().toLatin1()), bytes);
        QCOMPARE(plugin.value(arguments.contains("--validate") ? "passed" : "ok").toBool(), true);
        QVERIFY(!found.first().toObject().contains("fileBytes") || files == 1);
    }
}

namespace {

// What a folder holds, "." and ".." aside, of the names that match.
QStringList entries(const QString &folder, const QString &match = QStringLiteral("*"))
{
    return QDir(folder).entryList({match}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Copies the module to folder/lib\377.so, with a hole of holeBytes after it; its name's bytes.
QByteArray oddlyNamedModule(const QString &folder, qint64 holeBytes)
{
    const QByteArray name = QFile::encodeName(folder) + "/lib\377.so";
    const QByteArray module = readFile(QString::fromUtf8(modulePath));
    if (module.isEmpty() || !writeFile(name, module) || ::truncate(name.constData(), module.size() + holeBytes) != 0)
        return QByteArray();
    return name;
}

// The command that runs the host on the file whose name's bytes are name (the shell makes
// the bytes, which QProcess's texts cannot).
QStringList onFileNamed(const QByteArray &name, const QStringList &arguments)
{
    return QStringList{"-c", "f=$(printf \"$1\"); shift; exec \"$@\" \"$f\"", "sh",
                       QString::fromLatin1(name).replace(QChar(0xff), "\\377"), ProgramRun::hostProgram()}
           + arguments;
}

} // namespace

// A file whose name Qt cannot open, on another file system than the temporary folder, and
// of a gigabyte mostly hole: its stand-in costs the host no memory and the disk no more
// than the file's data.
void TestLumoHostFaults::standInsCostNoMemory()
{
    if (!mountTemporaryFolder())
        QSKIP("needs a tmpfs of its own (root)");
    const QString folder = m_scratch.filePath("sparse");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = oddlyNamedModule(folder, qint64(1) << 30);
    QVERIFY(!name.isEmpty());
    const QStringList variables{"TMPDIR=" + m_mountPoint.path(), "XDG_RUNTIME_DIR=" + runtimeFolder()};
    const long peak = peakMemory("/bin/sh", onFileNamed(name, {"--json"}), variables);
    QVERIFY(peak > 0);
    // Read into memory, the file alone would take a gigabyte.
#if defined(__SANITIZE_ADDRESS__)
    const long bound = 768 * 1024;
#else
    const long bound = 256 * 1024;
#endif
    QVERIFY2(peak < bound, qPrintable(QStringLiteral("%1 kB").arg(peak)));
    QVERIFY(::unlink(name.constData()) == 0);
    QCOMPARE(entries(m_mountPoint.path()), QStringList());
}

void TestLumoHostFaults::standInsLeaveNothing_data()
{
    QTest::addColumn<int>("signal"); // 0: none, the run ends by itself
    QTest::addColumn<bool>("oddName"); // a file whose name needs a stand-in is among the files
    QTest::newRow("no stand-in needed") << 0 << false;
    QTest::newRow("a stand-in, the run done") << 0 << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true;
}

// The temporary folder is left as it was, however a run the host can see ends.
void TestLumoHostFaults::standInsLeaveNothing()
{
    QFETCH(int, signal);
    QFETCH(bool, oddName);
    if (!mountTemporaryFolder())
        QSKIP("needs a tmpfs of its own (root)");
    const QString folder = m_scratch.filePath("ended");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = oddlyNamedModule(folder, 0);
    QVERIFY(!name.isEmpty());
    const QStringList arguments{"--timeout", "60", QString::fromUtf8(fixtureDir) + "/libhang_in_get_widget_plugin.so"};
    ProgramRun host = oddName ? ProgramRun("sh", onFileNamed(name, signal ? arguments : QStringList()))
                              : ProgramRun::host({QString::fromUtf8(modulePath)});
    host.set("TMPDIR", m_mountPoint.path());
    // Else Qt makes its runtime folder in the temporary folder, to keep.
    host.set("XDG_RUNTIME_DIR", runtimeFolder());
    QVERIFY(host.start());
    if (signal) {
        // Once the stand-in is made and the hang runs.
        QTRY_VERIFY_WITH_TIMEOUT(!entries(m_mountPoint.path(), "lumo-items-*").isEmpty(), 30000);
        const QStringList made = entries(m_mountPoint.path(), "lumo-host-*");
        QCOMPARE(made.size(), 1);
        QCOMPARE(entries(m_mountPoint.path() + "/" + made.first()), QStringList{"lib1.so"});
        QCOMPARE(::kill(host.pid(), signal), 0);
    }
    const Run ended = host.finish();
    QVERIFY(!ended.cutShort);
    if (signal)
        QCOMPARE(ended.signal, signal);
    else
        QVERIFY2(ended.exitCode == 0, ended.err.constData());
    QVERIFY(::unlink(name.constData()) == 0);
    // The stand-ins' folder is gone, and so are the children's scratch folders.
    QCOMPARE(entries(m_mountPoint.path()), QStringList());
}

void TestLumoHostFaults::reasons_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    const QString closed = m_scratch.filePath("closed");
    QVERIFY(QDir().mkdir(closed));
    QVERIFY(QFile::copy(QString::fromUtf8(modulePath), closed + "/libinside.so"));
    // Taking the search right away must follow the copying, which needs it. The owner can then
    // list the folder but not open what is in it, and others have no rights at all.
    QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString loop = m_scratch.filePath("libloop.so");
    QVERIFY(QFile::link(loop, loop));
    const QString there = m_scratch.filePath("libthere.so");
    const QString back = m_scratch.filePath("libback.so");
    QVERIFY(QFile::link(back, there) && QFile::link(there, back));
    // The module with its entry point renamed: metadata, but no qt_plugin_instance.
    QByteArray image = readFile(QString::fromUtf8(modulePath));
    // 18 letters and the closing zero make 19 bytes. The length is passed because the array would
    // otherwise end at the zero, and the zero keeps longer names that begin alike from matching.
    QVERIFY(image.contains(QByteArray("qt_plugin_instance\0", 19)));
    // The new name is as long as the old one, so every offset in the library stays valid and only
    // the lookup of the symbol fails.
    image.replace(QByteArray("qt_plugin_instance\0", 19), QByteArray("qt_plugin_instancX\0", 19));
    const QString noInstance = m_scratch.filePath("libno_instance.so");
    QVERIFY(writeFile(QFile::encodeName(noInstance), image));

    QTest::newRow("in a folder that cannot be searched") << closed + "/libinside.so"
                                                         << "unreadable"
                                                         << "cannot read the file: permission denied";
    QTest::newRow("a link to itself") << loop << "not-a-file"
                                      << "a link that leads to itself";
    QTest::newRow("a loop of two links") << there << "not-a-file"
                                         << "a link that leads to itself";
    QTest::newRow("no qt_plugin_instance") << noInstance << "no-instance"
                                           << "the library exports no qt_plugin_instance";
}

void TestLumoHostFaults::reasons()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    const Run json = ProgramRun::host({ "--json", file }).asNobody().run();
    QCOMPARE(json.exitCode, 1);
    const QJsonObject plugin = plugins(json).first().toObject();
    QCOMPARE(plugin.value("reason").toString(), reason);
    QCOMPARE(plugin.value("error").toString(), message);

    const Run text = ProgramRun::host({ file }).asNobody().run();
    QCOMPARE(text.exitCode, 1);
    QVERIFY2(text.out.contains("  Error:           " + message.toUtf8() + " (" + reason.toUtf8() + ")"),
             text.out.constData());
    QCOMPARE(text.err, hostName + ": " + file.toUtf8() + ": " + message.toUtf8() + "\n");
}

void TestLumoHostFaults::forgedLinesEscaped_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("escape");

    QTest::newRow("line separator") << QString(QChar(0x2028)) << QByteArray("\\u2028");
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << QByteArray("\\u2029");
    QTest::newRow("next line") << QString(QChar(0x0085)) << QByteArray("\\u0085");
    for (const ushort control : { 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069 })
        QTest::addRow("bidirectional control U+%04X", control)
            << QString(QChar(control)) << "\\u" + QByteArray::number(control, 16);
    QTest::newRow("zero width space") << QString(QChar(0x200B)) << QByteArray("\\u200b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("\\ud800");
}

void TestLumoHostFaults::forgedLinesEscaped()
{
    QFETCH(QString, character);
    QFETCH(QByteArray, escape);
    if (m_forgingTexts.exitCode < 0)
        m_forgingTexts = ProgramRun::host({ fixture("libforging_texts_plugin.so") }).run();
    const Run &run = m_forgingTexts;
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.out.contains(character.toUtf8()), run.out.constData());
    QVERIFY2(run.out.contains(escape), run.out.constData());
    // Every line the report has is one that the host wrote.
    for (const QByteArray &line : run.out.split('\n'))
        QVERIFY2(!line.startsWith("  Error:"), line.constData());
    QVERIFY(run.out.contains("    Title:         \"Title\\u2028  Error:           forged (crashed)\""));
}

void TestLumoHostFaults::forgingTextsInJson()
{
    // JSON strings carry these characters as they are, which no JSON reader misreads.
    const Run run = ProgramRun::host({ "--json", fixture("libforging_texts_plugin.so") }).run();
    QCOMPARE(run.exitCode, 0);
    const QJsonObject entry = plugins(run).first().toObject().value("entry").toObject();
    QCOMPARE(entry.value("title").toString(), QStringLiteral("Title\u2028  Error:           forged (crashed)"));
    QVERIFY(entry.value("description").toString().contains(QChar(0x202E)));
}

void TestLumoHostFaults::realFilesAsTheyAre_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // empty for a plug-in reported fine
    QTest::addColumn<QString>("message"); // what the error starts with

    const QByteArray module = readFile(QString::fromUtf8(modulePath));
    QVERIFY(module.size() > int(sizeof(Elf64_Ehdr)));
    // Stripped of its section headers, as size-minded builds strip: Qt 6 loads such a
    // plug-in, finding its note through the program headers; Qt 5 finds no metadata.
    QByteArray stripped = module;
    stripped.replace(int(offsetof(Elf64_Ehdr, e_shoff)), int(sizeof(Elf64_Off)), QByteArray(sizeof(Elf64_Off), '\0'));
    stripped.replace(int(offsetof(Elf64_Ehdr, e_shnum)), 4, QByteArray(4, '\0')); // and e_shstrndx
    const QString strippedFile = m_scratch.filePath("libstripped.so");
    QVERIFY(writeFile(QFile::encodeName(strippedFile), stripped));
    if (QT_VERSION_MAJOR >= 6)
        QTest::newRow("no section headers") << strippedFile << "" << "";
    else
        QTest::newRow("no section headers") << strippedFile << "not-a-plugin"
                                            << "not a Qt plug-in: the library has no plug-in metadata";

#if defined(__x86_64__)
    const quint16 foreignMachine = EM_AARCH64;
    const QString here = QStringLiteral("x86-64 (64-bit, little-endian)");
    QByteArray foreign = module;
    foreign.replace(int(offsetof(Elf64_Ehdr, e_machine)), int(sizeof foreignMachine),
                    QByteArray(reinterpret_cast<const char *>(&foreignMachine), int(sizeof foreignMachine)));
    const QString foreignFile = m_scratch.filePath("libaarch64.so");
    QVERIFY(writeFile(QFile::encodeName(foreignFile), foreign));
    QTest::newRow("built for another processor")
        << foreignFile << "other-machine" << "built for AArch64 (64-bit, little-endian), but this host runs on " + here;
    QByteArray narrow = module;
    narrow[EI_CLASS] = ELFCLASS32;
    const QString narrowFile = m_scratch.filePath("libnarrow.so");
    QVERIFY(writeFile(QFile::encodeName(narrowFile), narrow));
    QTest::newRow("of another class") << narrowFile << "other-machine"
                                      << "built for x86-64 (32-bit, little-endian), but this host runs on " + here;
#endif

    // A plain library of the other Qt: no plug-in for this host, nor for the other one.
    const int otherMajor = QT_VERSION_MAJOR == 5 ? 6 : 5;
#if QT_VERSION_MAJOR >= 6
    const QString libraries = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
#else
    const QString libraries = QLibraryInfo::location(QLibraryInfo::LibrariesPath);
#endif
    // Both majors are installed side by side, in one folder.
    const QString otherGui = libraries + QStringLiteral("/libQt%1Gui.so.%1").arg(otherMajor);
    QTest::newRow("a library of the other Qt")
        << otherGui << "not-a-plugin"
        << QStringLiteral("not a Qt plug-in: the library has no plug-in metadata and exports no qt_plugin_instance "
                          "(a library of Qt %1)")
               .arg(otherMajor);
}

// lumo-host on files as real systems hold them: stripped, built elsewhere, of the other Qt.
void TestLumoHostFaults::realFilesAsTheyAre()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    if (!QFile::exists(file))
        QSKIP(qPrintable(file + " is not installed"));

    const Run json = ProgramRun::host({ "--json", file }).run();
    QCOMPARE(json.exitCode, reason.isEmpty() ? 0 : 1);
    const QJsonObject plugin = plugins(json).first().toObject();
    QCOMPARE(plugin.value("reason").toString(), reason);
    const QString error = plugin.value("error").toString();
    QVERIFY2(message.isEmpty() ? error.isEmpty() : error.startsWith(message), qPrintable(error));
}

// Makes a QCoreApplication, which is enough to run child processes, so the test needs no display.
QTEST_GUILESS_MAIN(TestLumoHostFaults)
#include "tst_lumo_host_faults.moc"
