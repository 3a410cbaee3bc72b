// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/scan_cache.h>

#include "logging_p.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {

const char magic[] = "LUMO-PLUGIN-SCAN-CACHE";
constexpr quint32 formatVersion = 1;
// Far above what thousands of verdicts take; a bigger file is not read.
constexpr qint64 largestCache = 256 << 20;
// A checksum against damage (not against tampering, which a checksum cannot stop).
constexpr QCryptographicHash::Algorithm checksum = QCryptographicHash::Md5;
constexpr int digestSize = 16;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t wrote = write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

QString ScanCache::refusal(const QString &file)
{
    struct stat status;
    if (lstat(QFile::encodeName(file).constData(), &status) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a symbolic link, which is never read or written through");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    if (status.st_uid != geteuid())
        return QStringLiteral("another user owns it");
    return QString();
}

bool ScanCache::Identity::operator==(const Identity &other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified
           && changed == other.changed;
}

ScanCache::ScanCache(QString file, QByteArray context)
    : m_file(std::move(file))
    , m_context(std::move(context))
{
}

bool ScanCache::identify(const QString &file, Identity *identity)
{
    struct stat status;
    if (stat(QFile::encodeName(file).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    identity->device = quint64(status.st_dev);
    identity->inode = quint64(status.st_ino);
    identity->size = qint64(status.st_size);
    identity->modified = nanoseconds(status.st_mtim);
    identity->changed = nanoseconds(status.st_ctim);
    return true;
}

bool ScanCache::load(QString *problem)
{
    m_entries.clear();
    m_changed = false;
    auto ignore = [&](const QString &why) {
        m_entries.clear();
        m_changed = true;
        qCDebug(lcPluginHost, "ignoring the scan cache %s: %s", qPrintable(m_file), qPrintable(why));
        if (problem)
            *problem = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(m_file);
    const int descriptor = open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0 && errno == ENOENT) {
        m_changed = true;
        return true;
    }
    if (descriptor < 0)
        return ignore(errno == ELOOP ? refusal(m_file) : QString::fromLocal8Bit(std::strerror(errno)));
    QFile in;
    if (!in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(descriptor);
        return ignore(in.errorString());
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return ignore(QStringLiteral("not a regular file"));
    if (status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)))
        return ignore(QStringLiteral("another user owns it or may write it"));
    if (status.st_size > largestCache)
        return ignore(QStringLiteral("too large"));
    const QByteArray bytes = in.readAll();
    if (bytes.size() < digestSize)
        return ignore(QStringLiteral("damaged"));
    const QByteArray body = bytes.left(bytes.size() - digestSize);
    if (QCryptographicHash::hash(body, checksum) != bytes.right(digestSize))
        return ignore(QStringLiteral("damaged"));

    QDataStream stream(body);
    stream.setVersion(QDataStream::Qt_5_12);
    QByteArray readMagic;
    quint32 version = 0;
    QByteArray context;
    quint32 count = 0;
    stream >> readMagic >> version >> context >> count;
    if (stream.status() != QDataStream::Ok || readMagic != magic || version != formatVersion)
        return ignore(QStringLiteral("not a cache of this form"));
    if (context != m_context)
        return ignore(QStringLiteral("written by another host or with other options"));
    for (quint32 index = 0; index < count; ++index) {
        QString path;
        Entry entry;
        qint32 ending = 0;
        QString key;
        QString message;
        ScanVerdict &verdict = entry.verdict;
        qint32 signal = 0;
        qint32 exitCode = 0;
        stream >> path >> entry.identity.device >> entry.identity.inode >> entry.identity.size >> entry.identity.modified
            >> entry.identity.changed >> ending >> key >> message >> verdict.report >> verdict.step >> signal
            >> verdict.signalName >> exitCode >> verdict.problem;
        const Reason reason = reasonFromKey(key);
        if (stream.status() != QDataStream::Ok || ending < int(ScanVerdict::Ending::Reported)
            || ending >= int(ScanVerdict::Ending::NotStarted) || (reason == Reason::None) != key.isEmpty()
            || (reason == Reason::None) != message.isEmpty() || m_entries.contains(path))
            return ignore(QStringLiteral("damaged"));
        verdict.file = path;
        verdict.ending = ScanVerdict::Ending(ending);
        verdict.result = reason == Reason::None ? Result() : Result::failure(reason, message);
        verdict.signal = signal;
        verdict.exitCode = exitCode;
        verdict.cached = true;
        m_entries.insert(path, entry);
    }
    if (!stream.atEnd())
        return ignore(QStringLiteral("damaged"));
    qCDebug(lcPluginHost, "read %d verdicts from the scan cache %s", int(m_entries.size()), qPrintable(m_file));
    return true;
}

bool ScanCache::lookup(const QString &file, ScanVerdict *verdict)
{
    Identity identity;
    if (!identify(file, &identity)) {
        m_seen.remove(file);
        return false;
    }
    m_seen.insert(file, identity);
    const auto entry = m_entries.constFind(file);
    if (entry == m_entries.constEnd() || !(entry->identity == identity))
        return false;
    *verdict = entry->verdict;
    verdict->file = file;
    verdict->cached = true;
    verdict->errors.clear();
    return true;
}

void ScanCache::remember(const ScanVerdict &verdict)
{
    if (verdict.ending == ScanVerdict::Ending::NotStarted || verdict.ending == ScanVerdict::Ending::NotConfined)
        return;
    Entry entry;
    // The file as it was before it was inspected; a file changed since is inspected again.
    const auto seen = m_seen.constFind(verdict.file);
    if (seen != m_seen.constEnd())
        entry.identity = *seen;
    else if (!identify(verdict.file, &entry.identity))
        return;
    entry.verdict = verdict;
    entry.verdict.errors.clear();
    entry.verdict.cached = true;
    entry.fresh = true;
    m_entries.insert(verdict.file, entry);
    m_changed = true;
}

bool ScanCache::save(QString *error) const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    QVector<QString> kept;
    for (auto entry = m_entries.constBegin(); entry != m_entries.constEnd(); ++entry) {
        Identity now;
        if (entry->fresh || (identify(entry.key(), &now) && now == entry->identity))
            kept << entry.key();
    }
    // Nothing new and nothing forgotten: the file read stays as it is.
    if (!m_changed && kept.size() == m_entries.size())
        return true;
    std::sort(kept.begin(), kept.end());
    stream << QByteArray(magic) << formatVersion << m_context << quint32(kept.size());
    for (const QString &path : qAsConst(kept)) {
        const Entry &entry = m_entries[path];
        const ScanVerdict &verdict = entry.verdict;
        stream << path << entry.identity.device << entry.identity.inode << entry.identity.size << entry.identity.modified
               << entry.identity.changed << qint32(verdict.ending) << verdict.result.reasonKey()
               << verdict.result.message() << verdict.report << verdict.step << qint32(verdict.signal)
               << verdict.signalName << qint32(verdict.exitCode) << verdict.problem;
    }

    // Written beside the cache and renamed over it: a rename replaces a link instead of
    // following it, and the file is whole or not there. QSaveFile would write through a link.
    const QString unsafe = refusal(m_file);
    if (!unsafe.isEmpty()) {
        *error = unsafe;
        return false;
    }
    QByteArray temporary = QFile::encodeName(m_file) + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray digest = QCryptographicHash::hash(body, checksum);
    const bool written = fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, body)
                         && writeAll(descriptor, digest) && fsync(descriptor) == 0;
    const int writeErrno = errno;
    if (close(descriptor) != 0 || !written) {
        *error = QString::fromLocal8Bit(std::strerror(written ? errno : writeErrno));
        unlink(temporary.constData());
        return false;
    }
    // Checked again just before the rename: the path may have become a link since the start.
    const QString late = refusal(m_file);
    if (!late.isEmpty() || rename(temporary.constData(), QFile::encodeName(m_file).constData()) != 0) {
        *error = late.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : late;
        unlink(temporary.constData());
        return false;
    }
    m_changed = false;
    return true;
}

} // namespace LumoPluginHost
