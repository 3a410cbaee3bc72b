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
#include <cerrno>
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

QString canonical(const QString &plugin)
{
    const QString path = QFileInfo(plugin).canonicalFilePath();
    return path.isEmpty() ? FileName::absolute(plugin) : path;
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
    bool ownerAlive() const { return isOwn() || startOf(pid) == start; }
    // The file is still the build that was marked.
    bool unchanged() const
    {
        ScanCache::Identity now;
        return ScanCache::identify(file, &now) && now == identity;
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

// The records of the journal in file; false, with problem, for what could not be read.
template <typename Record>
bool readRecords(const QString &file, std::vector<Record> *records, QString *problem)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (in.error() == QFileDevice::OpenError && !QFileInfo::exists(file))
            return true;
        *problem = in.errorString();
        return false;
    }
    const QByteArray content = in.read(largestJournal + 1);
    if (content.size() > largestJournal) {
        *problem = QStringLiteral("larger than a journal");
        return false;
    }
    QList<QByteArray> lines = content.split('\n');
    // What follows the last line's end is a torn line, or nothing.
    const QByteArray torn = lines.takeLast();
    if (lines.isEmpty() || lines.first() != header) {
        *problem = content.isEmpty() ? QStringLiteral("empty") : QStringLiteral("not a crash journal");
        return false;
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
        return false;
    }
    return true;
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
    const bool intact = readRecords(m_file, &records, &why);
    for (const Record &record : records) {
        if (!record.isOwn())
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

    // What cannot be read is no mark to keep: the journal is written anew without it.
    std::vector<Record> records;
    readRecords(m_file, &records, &why);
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
    return true;
}

} // namespace LumoPluginHost
