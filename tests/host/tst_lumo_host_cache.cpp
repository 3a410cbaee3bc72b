// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's cache of reports (--cache), as a user meets it across runs: what makes a file
// be inspected again, what makes the cache be ignored (damaged, written by another or with
// other options, a place the host does not trust, another environment of the loader's), and
// the cache file that a run leaves or cannot write.

#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the host as a separate program, again and again over the same plug-ins and one cache file,
// and judges the cache from outside. Each test takes a first run as its baseline, changes one
// thing (a plug-in, an option, the cache file or the loader's environment), runs again, and
// compares exit code, output and the number of processes started. No process means that the
// reports came from the cache; one for each changed file means that only it was inspected. The
// order of runs within a test matters, because each finds the cache that the one before it left.
const char modulePath[] = PLUGIN_FILE;
const char fixtureDir[] = FIXTURE_DIR;

using Run = ProgramRun::Result;
using HostReport::plugins;
using HostReport::processesStarted;

// The two-argument arg() fills both places in one pass, so a percent sign in the folder's path is
// not taken for a place marker. "unresolved_symbol" gives
// FIXTURE_DIR/libunresolved_symbol_plugin.so.
QString fixture(const QString &name)
{
    return QStringLiteral("%1/lib%2_plugin.so").arg(QString::fromUtf8(fixtureDir), name);
}

// Keeps the order of the report, so comparing the result with the list of files given checks order
// and completeness at once. An entry without a "file" string yields an empty name, which matches
// no path.
QStringList reportedFiles(const Run &run)
{
    QStringList files;
    for (const QJsonValue &plugin : plugins(run))
        files << plugin.toObject().value("file").toString();
    return files;
}

// A file that cannot be opened reads as empty, just like an empty one. Two unreadable files would
// therefore compare equal, so callers first check that one side has bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QVERIFY and QCOMPARE leave the slot at the first failure, so what later steps depend on is
// checked first. By default they do so with a plain return, which a function that returns a value
// cannot hold: the helpers and lambdas here report failure by an empty string, empty bytes or
// false instead.
class TestLumoHostCache : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs before the others, and a slot ending in
    // _data fills the table for the test it is named after, which then runs once for each row.
    void initTestCase();
    void changedFileInspectedAgain_data();
    void changedFileInspectedAgain();
    void otherOptionsIgnoreIt_data();
    void otherOptionsIgnoreIt();
    void cacheFileLeftAsItWas();
    void goneFilesForgotten();
    void cacheStartsNoChild();
    void eachFormKeptOnce_data();
    void eachFormKeptOnce();
    void pageDrawnFromTheCache();
    void damagedCacheIgnored_data();
    void damagedCacheIgnored();
    void cacheWriteFailure();
    void untrustedCacheRefused_data();
    void untrustedCacheRefused();
    void cacheForgetsWhatShapedLoading();

private:
    // A copy of the module under name in folder, a file of its own (a link would be the same file).
    QString moduleCopy(const QString &folder, const QString &name);
    // One folder for the whole run of the program, shared by tests and by rows of a table, and
    // deleted with the object. Cache names must differ between tests and rows, or one would start
    // with the cache of another.
    QTemporaryDir m_scratch;
};

// If this fails, Qt Test runs none of the tests, so they can use m_scratch without checking it
// again.
void TestLumoHostCache::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

QString TestLumoHostCache::moduleCopy(const QString &folder, const QString &name)
{
    QDir().mkpath(m_scratch.filePath(folder));
    const QString copy = m_scratch.filePath(folder + '/' + name);
    // QFile::copy does not overwrite, so without this a second call for the same name would fail.
    // Removing first also makes the second call a real replacement: the same bytes in a newly
    // created file, which is how tests make a plug-in "change" without changing its report.
    QFile::remove(copy);
    return QFile::copy(QString::fromUtf8(modulePath), copy) ? copy : QString();
}

void TestLumoHostCache::changedFileInspectedAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten") << "rewrite";
    // Only the status-change time moves: the content, size and modification time stay.
    QTest::newRow("its mode changed") << "chmod";
}

// The second of three files changes: it alone is inspected again, and its report takes
// its own place among those the cache gave.
void TestLumoHostCache::changedFileInspectedAgain()
{
    QFETCH(QString, change);
    // The row's change names the folder and, below, the cache, so "rewrite" and "chmod" work on
    // separate files.
    const QStringList files{moduleCopy(change, "libfirst.so"), moduleCopy(change, "libsecond.so"),
                            moduleCopy(change, "libthird.so")};
    // moduleCopy returns an empty string on failure; one failed copy among the three stops the
    // test here.
    QVERIFY(!files.contains(QString()));
    // Runs whose processes are counted pass --verbose, here and in the other tests.
    const QStringList arguments =
        QStringList{"--json", "--verbose", "--cache", m_scratch.filePath(change + ".cache")} + files;
    const Run first = ProgramRun::host(arguments).run();
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(reportedFiles(first), files);
    // Shows that the cache holds all three files before the change, so that the one process
    // counted below can only come from the change.
    QCOMPARE(processesStarted(ProgramRun::host(arguments).run()), 0);

    if (change == "rewrite")
        QVERIFY(!moduleCopy(change, "libsecond.so").isEmpty());
    else
        QCOMPARE(chmod(QFile::encodeName(files.at(1)).constData(), 0700), 0);
    // The changed file has the same bytes as before, so its new report must equal the old one and
    // the whole output must match the first run's. The run after this one shows that the new
    // report was stored too.
    const Run changed = ProgramRun::host(arguments).run();
    QCOMPARE(processesStarted(changed), 1);
    QCOMPARE(reportedFiles(changed), files);
    QCOMPARE(changed.out, first.out);
    QCOMPARE(processesStarted(ProgramRun::host(arguments).run()), 0);
}

void TestLumoHostCache::otherOptionsIgnoreIt_data()
{
    // Each option that the reports depend on: another value makes the cache no longer hold.
    QTest::addColumn<QStringList>("options");
    QTest::newRow("another time limit") << QStringList{"--timeout", "7"};
    QTest::newRow("another memory limit") << QStringList{"--memory-limit", "3000"};
    QTest::newRow("another language") << QStringList{"--lang", "de"};
    // "@" is a marker that the test replaces with the path of the scratch folder.
    QTest::newRow("another skin root") << QStringList{"--skin-root", "@"};
    QTest::newRow("without the sandbox") << QStringList{"--no-sandbox"};
}

void TestLumoHostCache::otherOptionsIgnoreIt()
{
    QFETCH(QStringList, options);
    // Anchored at both ends, so only an item that is exactly "@" is replaced, not one that
    // contains it.
    options.replaceInStrings(QRegularExpression("^@$"), m_scratch.path());
    // The row's name becomes part of file names: "another time limit" gives the folder
    // another-time-limit and the cache another-time-limit.cache, so no row meets another row's
    // cache.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString cache = m_scratch.filePath(tag + ".cache");
    const QStringList files{moduleCopy(tag, "libmodule.so")};
    const QStringList common{"--json", "--verbose", "--cache", cache};
    const Run first = ProgramRun::host(common + files).run();
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(processesStarted(ProgramRun::host(common + files).run()), 0);

    // The plug-in is untouched since the run that took nothing but the cache's reports, so the one
    // process here is due to the options alone. The message must also give the right cause, not
    // just say that the cache is ignored.
    const Run other = ProgramRun::host(common + options + files).run();
    QCOMPARE(other.exitCode, 0);
    QVERIFY2(other.err.contains("ignoring the cache"), other.err.constData());
    QVERIFY(other.err.contains("written by another host or with other options"));
    QCOMPARE(processesStarted(other), 1);
    // Made anew for these options, and trusted for them.
    QCOMPARE(processesStarted(ProgramRun::host(common + options + files).run()), 0);
}

// A run that learns nothing new leaves the cache file alone; one that writes it writes it
// for its owner alone.
void TestLumoHostCache::cacheFileLeftAsItWas()
{
    const QString cache = m_scratch.filePath("kept.cache");
    const QStringList arguments{"--json", "--verbose", "--cache", cache, moduleCopy("kept", "libmodule.so")};
    QCOMPARE(ProgramRun::host(arguments).run().exitCode, 0);
    struct stat written;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &written), 0);
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits beside
    // the permissions, so a stray one of those fails as well.
    QCOMPARE(written.st_mode & 07777, mode_t(0600));

    const Run again = ProgramRun::host(arguments).run();
    QCOMPARE(processesStarted(again), 0);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &after), 0);
    // The inode would show a new file moved into place, the modification time a rewrite of the
    // same file. Seconds and nanoseconds are both compared, as two runs may fall within one
    // second.
    QCOMPARE(after.st_ino, written.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, written.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
}

// A file that is gone is forgotten: the cache then holds what a run over the files left
// would have written from nothing.
void TestLumoHostCache::goneFilesForgotten()
{
    const QString kept = moduleCopy("gone", "libkept.so");
    const QString gone = moduleCopy("gone", "libgone.so");
    const QString cache = m_scratch.filePath("gone.cache");
    QCOMPARE(ProgramRun::host({"--json", "--cache", cache, kept, gone}).run().exitCode, 0);
    QVERIFY(QFile::remove(gone));
    // The removed file is also left out of the arguments, so this run covers exactly the files of
    // the fresh run below. libkept.so must stay untouched between the runs, since a changed file
    // is inspected again.
    QCOMPARE(ProgramRun::host({"--json", "--cache", cache, kept}).run().exitCode, 0);

    const QString fresh = m_scratch.filePath("fresh.cache");
    QCOMPARE(ProgramRun::host({"--json", "--cache", fresh, kept}).run().exitCode, 0);
    // Without this check, two caches that could not be read would pass as equal.
    QVERIFY(!contents(fresh).isEmpty());
    QCOMPARE(contents(cache), contents(fresh));
}

void TestLumoHostCache::cacheStartsNoChild()
{
    // A file that is fine, one that crashes, one that hangs and one that the loader refuses.
    const QString copy = moduleCopy("started", "libcached.so");
    const QStringList files{copy, fixture("crash_in_constructor"), fixture("hang_in_get_widget"),
                            fixture("unresolved_symbol")};
    const QString cache = m_scratch.filePath("reports.cache");
    // The time limit bounds the wait for the plug-in that hangs; it must be the same in each run,
    // as another limit makes the cache no longer hold.
    const QStringList arguments = QStringList{"--json", "--verbose", "--timeout", "2", "--cache", cache} + files;
    const Run first = ProgramRun::host(arguments).run();
    QCOMPARE(first.exitCode, 1);
    // A process for each file.
    QCOMPARE(processesStarted(first), files.size());
    // Index 2 is hang_in_get_widget, as reports follow the order of the arguments. This makes sure
    // that a timeout is among the outcomes that the next run must repeat from the cache.
    QCOMPARE(plugins(first).at(2).toObject().value("reason").toString(), QString("timed-out"));

    // Failures are kept like successes: the crash, the timeout and the refused load come back with
    // the same exit code 1 and the same output, and the hanging plug-in is not started again.
    const Run second = ProgramRun::host(arguments).run();
    QCOMPARE(second.exitCode, first.exitCode);
    QCOMPARE(processesStarted(second), 0);
    QCOMPARE(second.out, first.out);

    // A file that changed is inspected again, and only it.
    QVERIFY(!moduleCopy("started", "libcached.so").isEmpty());
    const Run changed = ProgramRun::host(arguments).run();
    QCOMPARE(processesStarted(changed), 1);
    QCOMPARE(changed.out, first.out);
    QCOMPARE(processesStarted(ProgramRun::host(arguments).run()), 0);
}

void TestLumoHostCache::eachFormKeptOnce_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // An empty list stands for the text form, which needs no option.
    QTest::newRow("JSON, then text") << QStringList{"--json"} << QStringList();
    QTest::newRow("text, then JSON") << QStringList() << QStringList{"--json"};
}

// A cache made by one report form serves the other: its second run starts no child and
// writes what a run without the cache writes, byte for byte, keeping that form beside the
// first, so that a third run of either leaves the cache as it is.
void TestLumoHostCache::eachFormKeptOnce()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    const QString tag = QTest::currentDataTag();
    const QStringList files{moduleCopy("forms", "libfine.so"), fixture("crash_in_constructor"),
                            fixture("unresolved_symbol")};
    const QString cache = m_scratch.filePath(tag + ".cache");
    // The reference for the second form, made without a cache. It comes after moduleCopy, so that
    // it and the cached runs see the same file.
    const Run uncached = ProgramRun::host(second + files).run();
    QCOMPARE(uncached.exitCode, 1);
    QCOMPARE(ProgramRun::host(first + QStringList{"--cache", cache} + files).run().exitCode, 1);
    struct stat made;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &made), 0);

    const QStringList cached = second + QStringList{"--cache", cache} + files;
    // The first pass finds a cache that lacks this form, the second one that has it; both must
    // match the uncached run in exit code, output and errors.
    for (int run = 0; run < 2; ++run) {
        const Run other = ProgramRun::host(cached).run();
        QCOMPARE(other.exitCode, uncached.exitCode);
        QCOMPARE(other.out, uncached.out);
        QCOMPARE(other.err, uncached.err);
    }
    // Here --verbose is added for counting alone; the loop above leaves it out, since it compares
    // the error output with that of a run without the option.
    QCOMPARE(processesStarted(ProgramRun::host(QStringList{"--verbose"} + cached).run()), 0);
    // Written again once, for the form it did not hold, and left alone since.
    struct stat filled;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &filled), 0);
    // A different inode means that a new file took the place of the old one. A host that wrote
    // into the existing file would fail here even if the contents were right.
    QVERIFY(filled.st_ino != made.st_ino);
    const Run again = ProgramRun::host(first + QStringList{"--cache", cache} + files).run();
    QCOMPARE(again.exitCode, 1);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &after), 0);
    QCOMPARE(after.st_ino, filled.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, filled.st_mtim.tv_nsec);
}

// The home page drawn from what the cache kept is the page drawn from the children's
// reports: each tile's title, description, image, notifications, and a failed file's tile.
void TestLumoHostCache::pageDrawnFromTheCache()
{
    const QStringList files{moduleCopy("page", "libfine.so"), fixture("notifying_widget"),
                            fixture("crash_in_constructor")};
    const QString cache = m_scratch.filePath("page.cache");
    // Returns the bytes of the picture, or nothing if none was written. The exit code is not
    // looked at, because the crashing fixture is among the files; the check that the uncached page
    // is not empty shows that drawing works at all.
    auto page = [&](const QString &name, const QStringList &options) {
        const QString image = m_scratch.filePath(name + ".png");
        ProgramRun::host(options + QStringList{"--screenshot", image} + files).run();
        return contents(image);
    };
    const QByteArray uncached = page("uncached", {});
    QVERIFY(!uncached.isEmpty());
    // This run makes the cache, the next draws from it, and the third does so with --json. All
    // three must give the same PNG bytes as the run without a cache.
    QCOMPARE(page("first", {"--cache", cache}), uncached);
    QCOMPARE(page("second", {"--cache", cache}), uncached);
    QCOMPARE(page("json", {"--json", "--cache", cache}), uncached);
    QCOMPARE(processesStarted(ProgramRun::host(QStringList{"--verbose", "--json", "--cache", cache} + files).run()), 0);
}

void TestLumoHostCache::damagedCacheIgnored_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("a byte changed") << "byte";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("others may write it") << "mode";
}

void TestLumoHostCache::damagedCacheIgnored()
{
    QFETCH(QString, damage);
    const QStringList files{moduleCopy("damaged", "libdamaged.so"), fixture("crash_in_constructor")};
    const QString cache = m_scratch.filePath("damaged-" + damage + ".cache");
    const QStringList arguments = QStringList{"--json", "--verbose", "--cache", cache} + files;
    const Run first = ProgramRun::host(arguments).run();
    // The cache must have been made by this run, from real inspections, before damaging it means
    // anything.
    QVERIFY(processesStarted(first) > 0);

    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == "byte") {
        // Flips one bit in the middle byte, for instance 'a' (0x61) to 'A' (0x41). The length
        // stays the same, so only a check of the contents can notice it.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
        // readAll left the position at the end; without the seek the changed bytes would be
        // appended after the original ones.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    } else if (damage == "cut") {
        // Drops the last 40 bytes, so a cache of 1000 bytes keeps its first 960 unchanged.
        QVERIFY(file.resize(bytes.size() - 40));
    } else {
        // The contents stay intact here: being writable by others is enough for the cache to be
        // ignored.
        QCOMPARE(chmod(QFile::encodeName(cache).constData(), 0666), 0);
    }
    // Closing writes out what QFile still buffers; the host, a separate process, would otherwise
    // read the old bytes.
    file.close();

    const Run again = ProgramRun::host(arguments).run();
    QVERIFY2(again.err.contains("ignoring the cache"), again.err.constData());
    QVERIFY(processesStarted(again) > 0);
    QCOMPARE(again.out, first.out);
    // Made anew, and trusted again.
    QCOMPARE(processesStarted(ProgramRun::host(arguments).run()), 0);
}

void TestLumoHostCache::cacheWriteFailure()
{
    // Nothing creates no-such-folder, so the cache cannot be written there. The run still inspects
    // the plug-in and reports it as ok, but exits with 1 so that the failure is not missed.
    const Run run = ProgramRun::host({"--json", "--cache", m_scratch.filePath("no-such-folder/reports.cache"),
                                      QString::fromUtf8(modulePath)})
                        .run();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("cannot write the cache"), run.err.constData());
    QCOMPARE(plugins(run).first().toObject().value("ok").toBool(), true);
}

void TestLumoHostCache::untrustedCacheRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a link to a file") << "link" << "a symbolic link";
    QTest::newRow("a link to nothing") << "dangling link" << "a symbolic link";
    QTest::newRow("a folder") << "folder" << "not a regular file";
    QTest::newRow("a pipe") << "pipe" << "not a regular file";
    // A file that someone else planted where the host would write.
    QTest::newRow("another user's file") << "other owner" << "another user owns it";
}

void TestLumoHostCache::untrustedCacheRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    // A folder for each row, not m_scratch: the cache has the same name in every row, and the
    // entries are counted at the end.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString cache = folder.filePath("reports.cache");
    const QString target = folder.filePath("target");
    const QByteArray targetBytes = "the file a link points at\n";
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    QCOMPARE(targetFile.write(targetBytes), targetBytes.size());
    targetFile.close();
    const QByteArray name = QFile::encodeName(cache);
    if (kind == "link") {
        // QFile::link takes the existing file first and the link to create second, so the cache
        // path is the link.
        QVERIFY(QFile::link(target, cache));
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(folder.filePath("nothing"), cache));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(cache));
    } else if (kind == "pipe") {
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // host that opened the path before looking at its type could hang here.
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    } else {
        // Skips this row alone; the other kinds need no special rights.
        if (geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QVERIFY(QFile::copy(target, cache));
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    }
    struct stat before;
    // lstat describes the link itself. stat would follow it, and would fail on the dangling one.
    QCOMPARE(lstat(name.constData(), &before), 0);

    const Run run = ProgramRun::host({"--json", "--cache", cache, QString::fromUtf8(modulePath)}).run();
    // Refusal ends the run with 2 and no report at all, unlike a cache that cannot be written,
    // where the report is still given and the exit code is 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral(LUMO_HOST_NAME ": --cache %1: %2").arg(cache, problem).toUtf8()),
             run.err.constData());
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    // Nothing written, through the link or in its place.
    struct stat after;
    QCOMPARE(lstat(name.constData(), &after), 0);
    // The same inode, mode and owner show that the path was not replaced; the mode includes the
    // file type, so a link or pipe turned into a regular file would show.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QVERIFY(targetFile.open(QIODevice::ReadOnly));
    QCOMPARE(targetFile.readAll(), targetBytes);
    // Two entries are expected, the target and the cache path, so a temporary file left behind
    // would be noticed. QDir::System is needed for the pipe and the dangling link to be listed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

void TestLumoHostCache::cacheForgetsWhatShapedLoading()
{
    // A plug-in that finds the GUI library through $ORIGIN, in a folder of its own without it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString plugin = folder.filePath("libneeds_gui.so");
    const QString library = folder.filePath("libLumoGui.so.1");
    const QString guiLibrary = QStringLiteral(GUI_LIBRARY);
    QFile fixtureFile(fixture("notifying_widget"));
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    QByteArray image = fixtureFile.readAll();
    // The closing NUL is part of the search, so a longer path that merely begins with this folder
    // does not match.
    const QByteArray runPath = QFileInfo(guiLibrary).absolutePath().toUtf8() + '\0';
    const int at = image.indexOf(runPath);
    QVERIFY(at >= 0);
    // The replacement is padded with NULs to the same length, so nothing after it in the library
    // moves. For "/build/lib" and its NUL, 11 bytes, "$ORIGIN" takes 7 and 4 NULs follow. The
    // folder's path must have at least 7 characters for a closing NUL to remain.
    image.replace(at, runPath.size(), QByteArray("$ORIGIN").leftJustified(runPath.size(), '\0'));
    QFile pluginFile(plugin);
    QVERIFY(pluginFile.open(QIODevice::WriteOnly));
    QCOMPARE(pluginFile.write(image), image.size());
    pluginFile.close();

    const QString cache = folder.filePath("reports.cache");
    const QStringList arguments{"--json", "--verbose", "--cache", cache, plugin};
    const QString found = "LD_LIBRARY_PATH=" + QFileInfo(guiLibrary).absolutePath();
    // Used both to put the library there and to replace it: the second copy has the same bytes but
    // is a new file, and that must be enough for the plug-in to be inspected again.
    auto copyLibrary = [&] {
        QFile::remove(library);
        return QFile::copy(guiLibrary, library);
    };
    // One run of the host: change is made first, then the host runs with environment, and the
    // report's reason and the number of processes are compared.
    struct Step
    {
        const char *what;
        QStringList environment;
        std::function<bool()> change;
        const char *reason; // empty: fine
        int processes;
    };
    // The steps share one cache and must stay in this order. A 0 repeats the state of the step
    // before it, so the kept report must serve; a 1 follows a change of variables, options or
    // library, even where the outcome stays "cannot-load". The plug-in's own file never changes.
    const QVector<Step> steps{
        {"not found", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"not found, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 0},
        {"found through LD_LIBRARY_PATH, as the hint says", {found}, [] { return true; }, "", 1},
        {"found through it, again", {found}, [] { return true; }, "", 0},
        {"LD_LIBRARY_PATH gone again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"another variable the loader reads", {"LD_LIBRARY_PATH=", "LD_BIND_NOT=1"}, [] { return true; },
         "cannot-load", 1},
        {"without the sandbox", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 1},
        {"the library put beside it", {"LD_LIBRARY_PATH="}, copyLibrary, "", 1},
        {"the library beside it, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "", 0},
        {"the library replaced", {"LD_LIBRARY_PATH="}, copyLibrary, "", 1},
        {"the library gone", {"LD_LIBRARY_PATH="}, [&] { return QFile::remove(library); }, "cannot-load", 1},
        {"the library gone, again", {"LD_LIBRARY_PATH="}, [] { return true; }, "cannot-load", 0},
    };
    for (const Step &step : steps) {
        QVERIFY2(step.change(), step.what);
        QStringList stepArguments = arguments;
        // The option is chosen by the step's text, so rewording that step in the table means
        // rewording it here too.
        if (QByteArray(step.what) == "without the sandbox")
            stepArguments.prepend("--no-sandbox");
        const Run run = ProgramRun::host(stepArguments).variables(step.environment).run();
        const QJsonObject report = plugins(run).first().toObject();
        // An empty reason stands for a plug-in that loads, so ok must be true exactly then. A
        // report without a "reason" reads as an empty string, which lets the next comparison cover
        // both cases.
        QVERIFY2(report.value("ok").toBool() == (*step.reason == 0),
                 qPrintable(QString("%1: %2").arg(step.what, QString::fromUtf8(run.err))));
        QCOMPARE(report.value("reason").toString(), QString(step.reason));
        QVERIFY2(processesStarted(run) == step.processes,
                 qPrintable(QString("%1: %2 processes").arg(step.what).arg(processesStarted(run))));
    }
}

// Needs no display, since the test itself only starts programs and reads files. The class with
// Q_OBJECT is defined in this .cpp, so the code that moc generates is included below, after the
// definition.
QTEST_GUILESS_MAIN(TestLumoHostCache)
#include "tst_lumo_host_cache.moc"
