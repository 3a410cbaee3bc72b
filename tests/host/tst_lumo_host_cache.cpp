// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's cache of reports (--cache), as a user meets it across runs: what makes a file
// be inspected again, what makes the cache be ignored, and the cache file that a run leaves.

#include "session_process.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const char hostProgram[] = LUMO_HOST;
const char modulePath[] = PLUGIN_FILE;

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runHost(const QStringList &arguments)
{
    SessionProcess process;
    process.start(QString::fromUtf8(hostProgram), arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The number in the host's diagnostic "N processes started".
int processesStarted(const Run &run)
{
    const QRegularExpressionMatch match
        = QRegularExpression("(\\d+) processes started").match(QString::fromUtf8(run.err));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList reportedFiles(const Run &run)
{
    QStringList files;
    for (const QJsonValue &plugin : QJsonDocument::fromJson(run.out).object().value("plugins").toArray())
        files << plugin.toObject().value("file").toString();
    return files;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLumoHostCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void changedFileInspectedAgain_data();
    void changedFileInspectedAgain();
    void otherOptionsIgnoreIt_data();
    void otherOptionsIgnoreIt();
    void cacheFileLeftAsItWas();
    void goneFilesForgotten();

private:
    // A copy of the module under name in folder, a file of its own (a link would be the same file).
    QString moduleCopy(const QString &folder, const QString &name);
    QTemporaryDir m_scratch;
};

void TestLumoHostCache::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

QString TestLumoHostCache::moduleCopy(const QString &folder, const QString &name)
{
    QDir().mkpath(m_scratch.filePath(folder));
    const QString copy = m_scratch.filePath(folder + '/' + name);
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
    const QStringList files{moduleCopy(change, "libfirst.so"), moduleCopy(change, "libsecond.so"),
                            moduleCopy(change, "libthird.so")};
    QVERIFY(!files.contains(QString()));
    const QStringList arguments =
        QStringList{"--json", "--verbose", "--cache", m_scratch.filePath(change + ".cache")} + files;
    const Run first = runHost(arguments);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(reportedFiles(first), files);
    QCOMPARE(processesStarted(runHost(arguments)), 0);

    if (change == "rewrite")
        QVERIFY(!moduleCopy(change, "libsecond.so").isEmpty());
    else
        QCOMPARE(chmod(QFile::encodeName(files.at(1)).constData(), 0700), 0);
    const Run changed = runHost(arguments);
    QCOMPARE(processesStarted(changed), 1);
    QCOMPARE(reportedFiles(changed), files);
    QCOMPARE(changed.out, first.out);
    QCOMPARE(processesStarted(runHost(arguments)), 0);
}

void TestLumoHostCache::otherOptionsIgnoreIt_data()
{
    // Each option that the reports depend on: another value makes the cache no longer hold.
    QTest::addColumn<QStringList>("options");
    QTest::newRow("another time limit") << QStringList{"--timeout", "7"};
    QTest::newRow("another memory limit") << QStringList{"--memory-limit", "3000"};
    QTest::newRow("another language") << QStringList{"--lang", "de"};
    QTest::newRow("another skin root") << QStringList{"--skin-root", "@"};
    QTest::newRow("without the sandbox") << QStringList{"--no-sandbox"};
}

void TestLumoHostCache::otherOptionsIgnoreIt()
{
    QFETCH(QStringList, options);
    options.replaceInStrings(QRegularExpression("^@$"), m_scratch.path());
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString cache = m_scratch.filePath(tag + ".cache");
    const QStringList files{moduleCopy(tag, "libmodule.so")};
    const QStringList common{"--json", "--verbose", "--cache", cache};
    const Run first = runHost(common + files);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(processesStarted(runHost(common + files)), 0);

    const Run other = runHost(common + options + files);
    QCOMPARE(other.exitCode, 0);
    QVERIFY2(other.err.contains("ignoring the cache"), other.err.constData());
    QVERIFY(other.err.contains("written by another host or with other options"));
    QCOMPARE(processesStarted(other), 1);
    // Made anew for these options, and trusted for them.
    QCOMPARE(processesStarted(runHost(common + options + files)), 0);
}

// A run that learns nothing new leaves the cache file alone; one that writes it writes it
// for its owner alone.
void TestLumoHostCache::cacheFileLeftAsItWas()
{
    const QString cache = m_scratch.filePath("kept.cache");
    const QStringList arguments{"--json", "--verbose", "--cache", cache, moduleCopy("kept", "libmodule.so")};
    QCOMPARE(runHost(arguments).exitCode, 0);
    struct stat written;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &written), 0);
    QCOMPARE(written.st_mode & 07777, mode_t(0600));

    const Run again = runHost(arguments);
    QCOMPARE(processesStarted(again), 0);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(cache).constData(), &after), 0);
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
    QCOMPARE(runHost({"--json", "--cache", cache, kept, gone}).exitCode, 0);
    QVERIFY(QFile::remove(gone));
    QCOMPARE(runHost({"--json", "--cache", cache, kept}).exitCode, 0);

    const QString fresh = m_scratch.filePath("fresh.cache");
    QCOMPARE(runHost({"--json", "--cache", fresh, kept}).exitCode, 0);
    QVERIFY(!contents(fresh).isEmpty());
    QCOMPARE(contents(cache), contents(fresh));
}

QTEST_GUILESS_MAIN(TestLumoHostCache)
#include "tst_lumo_host_cache.moc"
