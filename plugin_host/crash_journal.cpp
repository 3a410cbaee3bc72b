// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/crash_journal.h>

#include <LumoPluginHost/scan_cache.h>

#include "file_name_p.h"
#include "logging_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {

const QByteArray header = QByteArrayLiteral("lumo-crash-journal 1");
// Far above what a host's marks take; a larger file is no journal of ours.
constexpr qint64 largestJournal = 1 << 20;
constexpr int fields = 9;

// When process pid started, in clock ticks since boot (the 22nd field of its stat file), so
// that a pid used again by another process is not taken for the one that marked; -1 when no
// process has the pid, or only a zombie that its parent has not reaped yet.
qint64 startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command's name, in parentheses, may hold spaces: count from its end.
    const int nameEnd = line.lastIndexOf(')');
    const QList<QByteArray> after = line.mid(nameEnd + 1).simplified().split(' ');
    bool number = false;
    const qint64 start = after.size() > 19 ? after.at(19).toLongLong(&number) : -1;
    const bool ended = !after.isEmpty() && (after.first() == "Z" || after.first() == "X");
    return nameEnd >= 0 && number && !ended ? start : -1;
}

// This process's own start, read once a process (a forked child reads its own): every
// change of the journal asks it.
qint64 ownStart()
{
    thread_local qint64 pid = 0;
    thread_local qint64 start = -1;
    if (pid != qint64(::getpid())) {
        pid = qint64(::getpid());
        start = startOf(pid);
    }
    return start;
}

// Whether the process pid that started at start still runs; a start of -1 (no /proc to tell
// it by) is never taken for one that runs, so that a crash is never taken for a running host.
bool runs(qint64 pid, qint64 start)
{
    return start >= 0 && startOf(pid) == start;
}

// plugin's path with its links resolved by the bytes of its name: QFileInfo goes through Qt's
// encoding, which loses the escaped bytes of a name that is not UTF-8.
QString canonical(const QString &plugin)
{
    const QString absolute = FileName::absolute(plugin);
    char *resolved = ::realpath(FileName::encode(absolute).constData(), nullptr);
    const QString path = resolved ? FileName::decode(resolved) : absolute;
    std::free(resolved);
    return path;
}

// The file that an ending signal makes beside the journal, spelled out while a plug-in is
// marked so that endedBySignal() only has to create it.
char endedFile[PATH_MAX];
std::atomic<bool> endedArmed { false };

QString endedPrefix(const QString &journal)
{
    return QFileInfo(journal).fileName() + QStringLiteral(".ended-");
}

QString endedName(const QString &journal, qint64 pid, qint64 start)
{
    return journal + QStringLiteral(".ended-%1-%2").arg(pid).arg(start);
}

// The processes that an ending signal ended while they had a plug-in marked, and that are
// gone: each as (pid, start), and the file that says it.
struct Ended
{
    qint64 pid;
    qint64 start;
    QString file;
};

std::vector<Ended> endedOwners(const QString &journal)
{
    const QString prefix = endedPrefix(journal);
    const QDir folder = QFileInfo(journal).absoluteDir();
    std::vector<Ended> ended;
    for (const QString &name :
         folder.entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System)) {
        // pid-start, the start -1 where it was unknown.
        const QString owner = name.mid(prefix.size());
        const int dash = owner.indexOf(QLatin1Char('-'));
        bool pidRead = false;
        bool startRead = false;
        const Ended each { owner.left(dash).toLongLong(&pidRead), owner.mid(dash + 1).toLongLong(&startRead),
                           folder.filePath(name) };
        const bool own = each.pid == qint64(::getpid()) && each.start == ownStart();
        if (dash > 0 && pidRead && startRead && !own && !runs(each.pid, each.start))
            ended.push_back(each);
    }
    return ended;
}

// The journal's folder, locked while one host reads, changes and writes the journal.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_descriptor(::open(FileName::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool isLocked() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

} // namespace

// One mark: the process that runs the plug-in, the plug-in's build and the step it is in.
struct CrashJournal::Record
{
    qint64 pid = 0;
    qint64 start = 0;
    ScanCache::Identity identity;
    QString step;
    QString file;

    bool isOwn() const { return pid == qint64(::getpid()) && start == ownStart(); }
    bool ownerAlive() const { return isOwn() || runs(pid, start); }
    // Its process is gone, ended by a signal (endedBySignal()): a host stopped, no crash.
    bool endedBySignal(const std::vector<Ended> &ended) const
    {
        return std::any_of(ended.begin(), ended.end(),
                           [this](const Ended &each) { return each.pid == pid && each.start == start; });
    }
    // The file is still the build that was marked. Its status-change time is not asked: a
    // host that loads it under a stand-in's name links it, which changes that time in every run.
    bool unchanged() const
    {
        ScanCache::Identity now;
        return ScanCache::identify(file, &now) && now.device == identity.device && now.inode == identity.inode
            && now.size == identity.size && now.modified == identity.modified;
    }

    QByteArray line() const
    {
        const QList<QByteArray> parts{QByteArray::number(pid),
                                      QByteArray::number(start),
                                      QByteArray::number(identity.device),
                                      QByteArray::number(identity.inode),
                                      QByteArray::number(identity.size),
                                      QByteArray::number(identity.modified),
                                      QByteArray::number(identity.changed),
                                      step.toUtf8().toPercentEncoding(),
                                      FileName::encode(file).toPercentEncoding()};
        return parts.join('\t') + '\n';
    }

    static bool parse(const QByteArray &line, Record *record)
    {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != fields)
            return false;
        bool ok[7] = {};
        record->pid = parts.at(0).toLongLong(&ok[0]);
        record->start = parts.at(1).toLongLong(&ok[1]);
        record->identity.device = parts.at(2).toULongLong(&ok[2]);
        record->identity.inode = parts.at(3).toULongLong(&ok[3]);
        record->identity.size = parts.at(4).toLongLong(&ok[4]);
        record->identity.modified = parts.at(5).toLongLong(&ok[5]);
        record->identity.changed = parts.at(6).toLongLong(&ok[6]);
        record->step = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(7)));
        record->file = FileName::decode(QByteArray::fromPercentEncoding(parts.at(8)));
        return std::all_of(std::begin(ok), std::end(ok), [](bool each) { return each; }) && !record->file.isEmpty();
    }
};

namespace {

// What readRecords() made of a journal's file.
enum class Read {
    Whole, // every line, or no file: no mark
    Partly, // a journal with lines that are no marks, or an empty file: nothing to lose by writing it anew
    Not, // not read, or not a journal of ours: another host's marks or another's file, to be left as it is
};

// The records of the journal in file; with problem for what could not be read.
template <typename Record>
Read readRecords(const QString &file, std::vector<Record> *records, QString *problem)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (in.error() == QFileDevice::OpenError && !QFileInfo::exists(file))
            return Read::Whole;
        *problem = in.errorString();
        return Read::Not;
    }
    const QByteArray content = in.read(largestJournal + 1);
    if (content.size() > largestJournal) {
        *problem = QStringLiteral("larger than a journal");
        return Read::Not;
    }
    if (content.isEmpty()) {
        *problem = QStringLiteral("empty");
        return Read::Partly;
    }
    QList<QByteArray> lines = content.split('\n');
    // What follows the last line's end is a torn line, or nothing.
    const QByteArray torn = lines.takeLast();
    if (lines.isEmpty() || lines.first() != header) {
        *problem = QStringLiteral("not a crash journal");
        return Read::Not;
    }
    int unreadable = torn.isEmpty() ? 0 : 1;
    for (int index = 1; index < lines.size(); ++index) {
        Record record;
        if (Record::parse(lines.at(index), &record))
            records->push_back(record);
        else
            ++unreadable;
    }
    if (unreadable > 0) {
        *problem = QStringLiteral("%1 unreadable lines skipped").arg(unreadable);
        return Read::Partly;
    }
    return Read::Whole;
}

} // namespace

CrashJournal::CrashJournal(QString file)
    : m_file(std::move(file))
{
}

CrashJournal::~CrashJournal() = default;

QString CrashJournal::defaultFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directories take only absolute paths; a relative one is as if unset.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/crash-journal"));
}

bool CrashJournal::load(QString *problem)
{
    m_loaded.clear();
    QString why;
    std::vector<Record> records;
    const bool intact = readRecords(m_file, &records, &why) == Read::Whole;
    const std::vector<Ended> ended = endedOwners(m_file);
    for (const Record &record : records) {
        if (!record.isOwn() && !record.endedBySignal(ended))
            m_loaded.push_back(record);
    }
    if (!intact) {
        qCDebug(lcPluginHost, "crash journal %s: %s", qPrintable(m_file), qPrintable(why));
        if (problem)
            *problem = why;
    }
    return intact;
}

QVector<CrashJournal::Mark> CrashJournal::crashed() const
{
    QVector<Mark> marks;
    for (const Record &record : m_loaded) {
        if (!record.ownerAlive() && record.unchanged())
            marks.append({record.file, record.step, record.pid});
    }
    return marks;
}

Result CrashJournal::refusal(const QString &plugin) const
{
    const QString file = canonical(plugin);
    for (const Mark &mark : crashed()) {
        if (mark.file != file)
            continue;
        const QString step = mark.step.isEmpty() ? QStringLiteral("before its first step")
                                                 : QStringLiteral("in %1").arg(mark.step);
        return Result::failure(Reason::CrashedBefore,
                               QStringLiteral("it took the host down %1 in an earlier run (process %2); not loaded "
                                              "again until the file changes or leaves the crash journal %3")
                                   .arg(step)
                                   .arg(mark.pid)
                                   .arg(m_file));
    }
    return Result();
}

bool CrashJournal::begin(const QString &plugin, QString *error)
{
    Record record;
    record.pid = qint64(::getpid());
    record.start = ownStart();
    record.file = canonical(plugin);
    ScanCache::identify(record.file, &record.identity);
    m_running = {record};
    m_stepError.clear();
    // Spelled out before the mark is written: a signal in between leaves a file that marks nothing.
    const QByteArray ended = FileName::encode(endedName(FileName::absolute(m_file), record.pid, record.start));
    endedArmed = false;
    if (ended.size() < PATH_MAX) {
        std::memcpy(endedFile, ended.constData(), size_t(ended.size()) + 1);
        endedArmed = true;
    }
    return update(
        [&record](std::vector<Record> &records) {
            // This mark takes the place of the earlier runs' marks of the same file.
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&record](const Record &each) {
                                             return each.file == record.file && (each.isOwn() || !each.ownerAlive());
                                         }),
                          records.end());
            records.push_back(record);
        },
        error);
}

bool CrashJournal::step(const char *name, QString *error)
{
    if (m_running.empty() || m_running.front().step == QLatin1String(name))
        return true;
    m_running.front().step = QString::fromUtf8(name);
    const Record &record = m_running.front();
    QString why;
    const bool written = update(
        [&record](std::vector<Record> &records) {
            for (Record &each : records) {
                if (each.isOwn() && each.file == record.file)
                    each.step = record.step;
            }
        },
        &why);
    if (!written && m_stepError.isEmpty())
        m_stepError = why;
    if (!written && error)
        *error = why;
    return written;
}

StepObserver CrashJournal::stepObserver()
{
    return [this](const char *name) { step(name); };
}

bool CrashJournal::finish(QString *error)
{
    if (m_running.empty())
        return true;
    const QString file = m_running.front().file;
    m_running.clear();
    const bool written = update(
        [&file](std::vector<Record> &records) {
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&file](const Record &each) { return each.isOwn() && each.file == file; }),
                          records.end());
        },
        error);
    // Only once the mark is gone: a signal before then must still say that it was no crash.
    endedArmed = false;
    if (written && !m_stepError.isEmpty() && error)
        *error = m_stepError;
    const bool clean = written && m_stepError.isEmpty();
    m_stepError.clear();
    return clean;
}

bool CrashJournal::forget(const QString &plugin, QString *error)
{
    const QString file = canonical(plugin);
    auto same = [&file](const Record &each) { return each.file == file; };
    m_loaded.erase(std::remove_if(m_loaded.begin(), m_loaded.end(), same), m_loaded.end());
    return update(
        [&same](std::vector<Record> &records) {
            records.erase(std::remove_if(records.begin(), records.end(), same), records.end());
        },
        error);
}

bool CrashJournal::update(const Change &change, QString *error)
{
    QString why;
    auto failed = [&](const QString &problem) {
        qCDebug(lcPluginHost, "cannot write the crash journal %s: %s", qPrintable(m_file), qPrintable(problem));
        if (error)
            *error = problem;
        return false;
    };
    const QString folder = QFileInfo(m_file).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return failed(QStringLiteral("cannot make the folder %1").arg(folder));
    const FolderLock lock(folder);
    if (!lock.isLocked())
        return failed(QStringLiteral("cannot lock the folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));

    // Lines of a journal that cannot be read are no marks to keep: it is written anew without
    // them. A file that is no journal of ours is left as it is.
    std::vector<Record> records;
    if (readRecords(m_file, &records, &why) == Read::Not)
        return failed(QStringLiteral("%1, left as it is").arg(why));
    const std::vector<Ended> ended = endedOwners(m_file);
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&ended](const Record &each) { return each.endedBySignal(ended); }),
                  records.end());
    change(records);
    // A mark whose process is gone and whose file changed or went can refuse nothing.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const Record &each) { return !each.ownerAlive() && !each.unchanged(); }),
                  records.end());

    QByteArray content = header + '\n';
    for (const Record &record : records)
        content += record.line();
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    // commit() answers true after a failed flush: the write is checked first.
    if (out.write(content) != content.size() || !out.flush()) {
        const QString problem = out.errorString();
        out.cancelWriting();
        return failed(problem);
    }
    if (!out.commit())
        return failed(out.errorString());
    for (const Ended &each : ended)
        ::unlink(FileName::encode(each.file).constData());
    return true;
}

void CrashJournal::endedBySignal()
{
    if (!endedArmed.load())
        return;
    const int descriptor = ::open(endedFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace LumoPluginHost
