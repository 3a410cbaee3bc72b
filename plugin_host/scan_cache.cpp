// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/scan_cache.h>

#include "elf_file_p.h"
#include "file_name_p.h"
#include "library_path_p.h"
#include "logging_p.h"
#include "record_reader_p.h"
#include "record_writer_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {

// Keeps plug-in scan verdicts in one binary file between runs, each tied to the identity of the
// scanned file and of the libraries it could load from watched folders. load() fills the entries
// or starts empty; lookup() then answers from an entry whose files still match, or notes the state
// it saw so that remember() can store a new verdict under it. keep() and kept() hang finished
// report forms on entries confirmed in this run, so they come after lookup() or remember(). save()
// drops entries whose files have changed and replaces the cache in one rename.
const char magic[] = "LUMO-PLUGIN-SCAN-CACHE";
// load() refuses any other number, so raise it whenever the fields or their order in save() and
// load() change.
constexpr quint32 formatVersion = 4;
// Far above what thousands of verdicts take; a bigger file is not read.
constexpr qint64 largestCache = 256 << 20;
// The width of the 64-bit sum that checksumOf() stores; load() cuts this many bytes off the end of
// the file.
constexpr int digestSize = 8;
// A host's report forms (JSON, text in a language or two); more are made again.
constexpr int mostKeptForms = 4;

// The multipliers are odd, so multiplying by one modulo 2^64 maps different values to different
// values and loses nothing.
constexpr quint64 prime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 prime3 = 0x165667B19E3779F9ULL;

quint64 rotated(quint64 value, int bits)
{
    // bits must lie from 1 to 63: with 0 the right shift would be by 64, which is undefined for a
    // 64-bit value.
    return (value << bits) | (value >> (64 - bits));
}

quint64 mixed(quint64 sum, quint64 word)
{
    // Each step can be undone, so for a given sum two different words give two different results.
    return rotated(sum + word * prime2, 31) * prime1;
}

quint64 wordAt(const char *at)
{
    // Reading with a fixed byte order gives the same sum on little-endian and big-endian machines,
    // and data need not be aligned.
    return qFromLittleEndian<quint64>(at);
}

// A checksum against damage (not against tampering, which a checksum cannot stop): 64 bits
// of multiply-and-rotate rounds over four interleaved lanes of eight bytes, so that any
// changed, moved or missing byte changes it, at a fraction of MD5's cost over a cache of
// megabytes, which is most of what a second scan reads.
QByteArray checksumOf(const char *data, qint64 size)
{
    quint64 lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
    qint64 at = 0;
    // Whole blocks of 32 bytes go through the lanes, the rest through the two loops below. With 77
    // bytes, two blocks take 64, one word takes 8 and the last 5 go in singly.
    for (; at + 32 <= size; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = mixed(lanes[lane], wordAt(data + at + 8 * lane));
    }
    // Each lane is rotated by a different amount, so lanes that swap their values give another
    // sum. The size goes in as well, which also covers input shorter than a block, where the lanes
    // keep their starting values.
    quint64 sum = rotated(lanes[0], 1) + rotated(lanes[1], 7) + rotated(lanes[2], 12) + rotated(lanes[3], 18)
                  + quint64(size);
    for (; at + 8 <= size; at += 8)
        sum = rotated(sum ^ mixed(0, wordAt(data + at)), 27) * prime1 + prime3;
    for (; at < size; ++at)
        sum = rotated(sum ^ (quint8(data[at]) * prime3), 11) * prime1;
    // The closing shifts and multiplications spread the last bytes read over all 64 bits.
    sum ^= sum >> 33;
    sum *= prime2;
    sum ^= sum >> 29;
    sum *= prime3;
    sum ^= sum >> 32;
    QByteArray digest(digestSize, Qt::Uninitialized);
    qToLittleEndian(sum, digest.data());
    return digest;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Far above the libraries a plug-in pulls in from its own folders; the rest is not watched.
constexpr int mostWatchedLibraries = 1024;

// The folders whose libraries change only with the system (and so with its Qt, which the
// host's context names); every other folder a plug-in's libraries come from is watched.
bool isSystemFolder(const QString &folder)
{
    static const char *const system[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32"};
    // Cleaning comes first so that "/usr/../opt/x" counts as "/opt/x". The slash in the comparison
    // below keeps "/usrlocal" from matching "/usr".
    const QString clean = QDir::cleanPath(folder);
    for (const char *root : system) {
        const QLatin1String name(root);
        if (clean == name || clean.startsWith(name + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The folders that a DT_RUNPATH, DT_RPATH or LD_LIBRARY_PATH names, with $ORIGIN as origin;
// relative ones are taken from the working folder, as the loader takes them.
QStringList searchFolders(const QStringList &named, const QString &origin)
{
    QStringList folders = LibraryPath::expanded(named, origin);
    folders.erase(std::remove_if(folders.begin(), folders.end(), isSystemFolder), folders.end());
    return folders;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    // write() may take only part of the bytes, so the loop goes on from where it stopped. An
    // interrupted call is repeated; on any other failure errno is left for save() to report.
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

// Gives the reason not to touch the file, or an empty string when there is none. A missing file is
// no objection, since save() may create it.
QString ScanCache::refusal(const QString &file)
{
    struct stat status;
    // lstat() looks at the link itself, where stat() would report on its target and hide the link.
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
    // The change time is compared too because a program can set the modification time back after
    // rewriting a file, while the kernel moves the change time on by itself.
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified
           && changed == other.changed;
}

ScanCache::ScanCache(QString file, QByteArray context)
    : m_file(std::move(file))
    , m_context(std::move(context))
{
}

// Follows links, so the identity is that of the target. On failure *identity is left as it was:
// librariesOf() and unchanged() rely on this to give a missing library the default identity.
bool ScanCache::identify(const QString &file, Identity *identity)
{
    struct stat status;
    const QByteArray name = FileName::isAscii(file) ? file.toLatin1() : FileName::encode(file);
    if (stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    identity->device = quint64(status.st_dev);
    identity->inode = quint64(status.st_ino);
    identity->size = qint64(status.st_size);
    identity->modified = nanoseconds(status.st_mtim);
    identity->changed = nanoseconds(status.st_ctim);
    return true;
}

// Walks the needed libraries breadth first, starting from the file itself, and lists each path
// where one could be found, not just the path that wins. A library that appears later in an
// earlier folder therefore counts as a change.
QVector<ScanCache::Library> ScanCache::librariesOf(const QString &file)
{
    const QStringList environment = searchFolders(LibraryPath::environmentFolders(), QString());
    QVector<Library> libraries;
    QSet<QString> watched;
    // Each object with the folders its needs are looked for in: a library's own run path,
    // and those of what loaded it (a DT_RPATH is inherited; taking a DT_RUNPATH too only
    // watches more), then LD_LIBRARY_PATH.
    QVector<QPair<QString, QStringList>> objects{{file, QStringList()}};
    for (int next = 0; next < objects.size() && libraries.size() < mostWatchedLibraries; ++next) {
        // Copied, not referenced: objects grows inside this loop, and an append may move its
        // elements.
        const QString object = objects.at(next).first;
        const ElfFile elf = ElfFile::read(object, ElfFile::Reading::Linking);
        QStringList folders = objects.at(next).second;
        for (const QString &folder : searchFolders(elf.librarySearchPaths(), QFileInfo(object).absolutePath()))
            if (!folders.contains(folder))
                folders << folder;
        for (const QString &folder : environment)
            if (!folders.contains(folder))
                folders << folder;
        for (const QString &needed : elf.neededLibraries()) {
            QStringList candidates;
            // A plain name is looked for in each folder; one with a slash is a path by itself and
            // is not searched for.
            if (!needed.contains(QLatin1Char('/'))) {
                for (const QString &folder : qAsConst(folders))
                    candidates << folder + QLatin1Char('/') + needed;
            } else if (!isSystemFolder(QFileInfo(needed).absolutePath())) {
                candidates << needed;
            }
            for (const QString &candidate : qAsConst(candidates)) {
                if (watched.contains(candidate) || libraries.size() >= mostWatchedLibraries)
                    continue;
                // Marking the path before it is read ends cycles, where two libraries need each
                // other, and keeps a shared library from being walked twice.
                watched.insert(candidate);
                Library library{candidate, Identity()};
                // A missing candidate is listed with the default identity but not walked. For
                // libx.so with folders /opt/a and /opt/b, present only in the second, both paths
                // are watched and only /opt/b/libx.so is read for its own needs.
                if (identify(candidate, &library.identity))
                    objects.append({candidate, folders});
                libraries << library;
            }
        }
    }
    return libraries;
}

bool ScanCache::unchanged(const QVector<Library> &libraries)
{
    for (const Library &library : libraries) {
        Identity now;
        // The result is not needed: a library that is missing leaves now at its default, which
        // equals what librariesOf() stored if it was missing then too.
        identify(library.path, &now);
        if (!(now == library.identity))
            return false;
    }
    return true;
}

// True with no entries when the file does not exist; false when it exists but cannot be used. The
// object can be used after either, with lookup() simply finding nothing. problem may be null.
bool ScanCache::load(QString *problem)
{
    m_entries.clear();
    m_changed = false;
    auto ignore = [&](const QString &why) {
        m_entries.clear();
        // Marked as changed so that save() does not take its early return and leave the unusable
        // file in place when there are no verdicts to keep.
        m_changed = true;
        qCDebug(lcPluginHost, "ignoring the scan cache %s: %s", qPrintable(m_file), qPrintable(why));
        if (problem)
            *problem = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(m_file);
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps the open from waiting for a
    // writer if the path is a FIFO, which the check for a regular file then turns away.
    const int descriptor = open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0 && errno == ENOENT) {
        m_changed = true;
        return true;
    }
    if (descriptor < 0)
        return ignore(errno == ELOOP ? refusal(m_file) : QString::fromLocal8Bit(std::strerror(errno)));
    QFile in;
    // Once this succeeds, in owns the descriptor and closes it on every later return; until then
    // it must be closed by hand.
    if (!in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(descriptor);
        return ignore(in.errorString());
    }
    struct stat status;
    // Asks the open descriptor, not the path, so the answer is about the very file that is read
    // below.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return ignore(QStringLiteral("not a regular file"));
    if (status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)))
        return ignore(QStringLiteral("another user owns it or may write it"));
    if (status.st_size > largestCache)
        return ignore(QStringLiteral("too large"));
    const QByteArray bytes = in.readAll();
    // Without this a shorter file would give a negative bodySize.
    if (bytes.size() < digestSize)
        return ignore(QStringLiteral("damaged"));
    const qint64 bodySize = bytes.size() - digestSize;
    if (checksumOf(bytes.constData(), bodySize) != QByteArray::fromRawData(bytes.constData() + bodySize, digestSize))
        return ignore(QStringLiteral("damaged"));

    // Shares the memory of bytes without copying, so bytes must outlive body and the reader.
    const QByteArray body = QByteArray::fromRawData(bytes.constData(), int(bodySize));
    RecordReader stream(body);
    QByteArray readMagic;
    quint32 version = 0;
    QByteArray context;
    quint32 count = 0;
    stream >> readMagic >> version >> context >> count;
    if (!stream.ok() || readMagic != magic || version != formatVersion)
        return ignore(QStringLiteral("not a cache of this form"));
    // The context is compared as a whole: any difference discards all the verdicts, not single
    // ones.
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
        // The fields are read in exactly the order in which save() writes them.
        stream >> path >> entry.identity.device >> entry.identity.inode >> entry.identity.size >> entry.identity.modified
            >> entry.identity.changed >> ending >> key >> message >> verdict.report >> verdict.step >> signal
            >> verdict.signalName >> exitCode >> verdict.problem;
        quint32 libraries = 0;
        stream >> libraries;
        // The count is checked before it is used, so a bad one cannot drive the loop below; the
        // same goes for forms before the resize.
        if (!stream.ok() || libraries > quint32(mostWatchedLibraries))
            return ignore(QStringLiteral("damaged"));
        for (quint32 at = 0; at < libraries; ++at) {
            Library library;
            stream >> library.path >> library.identity.device >> library.identity.inode >> library.identity.size
                >> library.identity.modified >> library.identity.changed;
            entry.libraries << library;
        }
        quint32 forms = 0;
        stream >> forms;
        if (!stream.ok() || forms > quint32(mostKeptForms))
            return ignore(QStringLiteral("damaged"));
        entry.kept.resize(int(forms));
        for (Kept &kept : entry.kept)
            stream >> kept.form >> kept.bytes;
        const Reason reason = reasonFromKey(key);
        // Accepts endings from Reported up to but not including NotStarted. Key and message must
        // both be empty for a success and both be filled for a failure, so a key that
        // reasonFromKey() does not turn into a reason is refused too, as is a path that occurs
        // twice.
        if (!stream.ok() || ending < int(ScanVerdict::Ending::Reported)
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
    // Bytes left over mean that count and the records disagree.
    if (!stream.atEnd())
        return ignore(QStringLiteral("damaged"));
    qCDebug(lcPluginHost, "read %d verdicts from the scan cache %s", int(m_entries.size()), qPrintable(m_file));
    return true;
}

// Besides answering, it sets the state that remember() starts from: a miss notes the identity and
// libraries in m_seen, a hit marks the entry as current.
bool ScanCache::lookup(const QString &file, ScanVerdict *verdict)
{
    Seen seen;
    if (!identify(file, &seen.identity)) {
        m_seen.remove(file);
        return false;
    }
    const auto entry = m_entries.find(file);
    // The cheap comparison comes first: the libraries are examined only when the file itself still
    // matches.
    if (entry == m_entries.end() || !(entry->identity == seen.identity) || !unchanged(entry->libraries)) {
        // What the file would load from is read before it is inspected, as the file's identity is.
        seen.libraries = librariesOf(file);
        m_seen.insert(file, seen);
        return false;
    }
    // remember() finds the identity in the entry.
    m_seen.remove(file);
    // Opens the entry to keep() and kept(), and spares save() from examining its files again.
    entry->current = true;
    *verdict = entry->verdict;
    verdict->file = file;
    verdict->cached = true;
    verdict->errors.clear();
    return true;
}

void ScanCache::remember(const ScanVerdict &verdict)
{
    // load() refuses a whole cache that holds a NotStarted ending, so one must not get in.
    if (verdict.ending == ScanVerdict::Ending::NotStarted || verdict.ending == ScanVerdict::Ending::NotConfined)
        return;
    Entry entry;
    // The file as it was before it was inspected; a file changed since is inspected again.
    const auto seen = m_seen.constFind(verdict.file);
    const auto found = m_entries.constFind(verdict.file);
    // What lookup() noted before the inspection comes first, then an entry confirmed in this run,
    // and only then the file as it is now. If the file changed during the inspection, the noted
    // identity no longer matches and the next lookup misses.
    if (seen != m_seen.constEnd()) {
        entry.identity = seen->identity;
        entry.libraries = seen->libraries;
    } else if (found != m_entries.constEnd() && found->current) {
        entry.identity = found->identity;
        entry.libraries = found->libraries;
    } else if (identify(verdict.file, &entry.identity)) {
        entry.libraries = librariesOf(verdict.file);
    } else {
        return;
    }
    entry.verdict = verdict;
    // The errors are not written by save(), so they are dropped here as well and a verdict reads
    // the same before and after a reload.
    entry.verdict.errors.clear();
    entry.verdict.cached = true;
    entry.fresh = true;
    entry.current = true;
    // Replaces the old entry together with its kept forms, which belonged to the earlier verdict;
    // keep() therefore has to come after this call.
    m_entries.insert(verdict.file, entry);
    m_changed = true;
}

void ScanCache::keep(const QString &file, const QByteArray &form, const QByteArray &bytes)
{
    const auto entry = m_entries.find(file);
    if (entry == m_entries.end() || !entry->current)
        return;
    for (Kept &kept : entry->kept) {
        if (kept.form == form) {
            // Storing the same bytes again does not count as a change, so a run that finds
            // everything in the cache need not write it.
            m_changed = m_changed || kept.bytes != bytes;
            kept.bytes = bytes;
            return;
        }
    }
    // Drops the form added first: with A, B, C and D held, adding E leaves B, C, D and E.
    // Replacing the bytes of a form does not move it.
    if (entry->kept.size() >= mostKeptForms)
        entry->kept.removeFirst();
    entry->kept.append({form, bytes});
    m_changed = true;
}

// An empty answer means that nothing is held under this form, or that the entry was not confirmed
// in this run.
QByteArray ScanCache::kept(const QString &file, const QByteArray &form) const
{
    const auto entry = m_entries.constFind(file);
    if (entry == m_entries.constEnd() || !entry->current)
        return QByteArray();
    for (const Kept &kept : entry->kept) {
        if (kept.form == form)
            return kept.bytes;
    }
    return QByteArray();
}

// error must not be null, unlike the problem of load(). On failure the existing cache file stays
// as it was and m_changed keeps its value, so a later call tries again.
bool ScanCache::save(QString *error) const
{
    QByteArray body;
    RecordWriter stream(&body);
    QVector<QString> kept;
    for (auto entry = m_entries.constBegin(); entry != m_entries.constEnd(); ++entry) {
        Identity now;
        // A file that lookup() found unchanged is not asked again.
        if (entry->fresh || entry->current
            || (identify(entry.key(), &now) && now == entry->identity && unchanged(entry->libraries)))
            kept << entry.key();
    }
    // Nothing new and nothing forgotten: the file read stays as it is.
    if (!m_changed && kept.size() == m_entries.size())
        return true;
    // Sorted so that the order of the records depends on the paths alone.
    std::sort(kept.begin(), kept.end());
    stream << QByteArray(magic) << formatVersion << m_context << quint32(kept.size());
    for (const QString &path : qAsConst(kept)) {
        const Entry &entry = m_entries[path];
        const ScanVerdict &verdict = entry.verdict;
        stream << path << entry.identity.device << entry.identity.inode << entry.identity.size << entry.identity.modified
               << entry.identity.changed << qint32(verdict.ending) << verdict.result.reasonKey()
               << verdict.result.message() << verdict.report << verdict.step << qint32(verdict.signal)
               << verdict.signalName << qint32(verdict.exitCode) << verdict.problem << quint32(entry.libraries.size());
        for (const Library &library : entry.libraries)
            stream << library.path << library.identity.device << library.identity.inode << library.identity.size
                   << library.identity.modified << library.identity.changed;
        stream << quint32(entry.kept.size());
        for (const Kept &kept : entry.kept)
            stream << kept.form << kept.bytes;
    }

    // Written beside the cache and renamed over it: a rename replaces a link instead of
    // following it, and the file is whole or not there. QSaveFile would write through a link.
    const QString unsafe = refusal(m_file);
    if (!unsafe.isEmpty()) {
        *error = unsafe;
        return false;
    }
    // The temporary file is in the same folder because rename() cannot cross file systems.
    // mkostemp() writes the chosen name into this buffer, which the later calls use.
    QByteArray temporary = QFile::encodeName(m_file) + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray digest = checksumOf(body.constData(), body.size());
    // fsync() comes before the rename so that a crash cannot leave the cache's name on data that
    // never reached the disk. The mode also satisfies load(), which refuses a file that group or
    // others may write.
    const bool written = fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, body)
                         && writeAll(descriptor, digest) && fsync(descriptor) == 0;
    // close() may overwrite errno, so the cause of a failed write is saved first.
    const int writeErrno = errno;
    // close() stands first in the condition so that the descriptor is closed even when writing
    // failed.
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
