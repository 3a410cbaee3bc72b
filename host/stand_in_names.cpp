// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "stand_in_names.h"

#include <plugin_host/file_name_p.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoHost {

namespace {

// What a signal handler removes: the folder, and the stand-ins lib1.so to lib<count>.so in
// it, spelled out where a handler may read them without allocating.
char folderToRemove[PATH_MAX];
std::atomic<int> standInsToRemove { 0 };

// The stand-in's name, number count in folder, into out (at least PATH_MAX + 32 bytes).
// Async-signal-safe.
void standInName(const char *folder, int count, char *out)
{
    const char prefix[] = "/lib";
    const char suffix[] = ".so";
    const size_t length = std::strlen(folder);
    std::memcpy(out, folder, length);
    std::memcpy(out + length, prefix, sizeof prefix - 1);
    char digits[12];
    int used = 0;
    do {
        digits[used++] = char('0' + count % 10);
        count /= 10;
    } while (count > 0);
    char *at = out + length + sizeof prefix - 1;
    while (used > 0)
        *at++ = digits[--used];
    std::memcpy(at, suffix, sizeof suffix);
}

// Async-signal-safe.
void removeStandIns()
{
    if (folderToRemove[0] == '\0')
        return;
    char name[PATH_MAX + 32];
    for (int count = standInsToRemove.load(); count > 0; --count) {
        standInName(folderToRemove, count, name);
        unlink(name);
    }
    rmdir(folderToRemove);
}

// Copies the file at from to the new file to, its holes kept, through the kernel where it
// can; false when it could not.
bool streamCopy(int from, int to)
{
    struct stat status;
    if (fstat(from, &status) != 0 || ftruncate(to, status.st_size) != 0)
        return false;
    std::vector<char> buffer;
    for (off_t data = 0; data < status.st_size;) {
        data = lseek(from, data, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO; // nothing but a hole up to the end
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            hole = status.st_size;
        for (off_t at = data; at < hole;) {
            off_t in = at;
            off_t out = at;
            const ssize_t copied = copy_file_range(from, &in, to, &out, size_t(hole - at), 0);
            if (copied > 0) {
                at += copied;
                continue;
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied == 0)
                return false;
            // A kernel or file system that cannot: in pieces through a small buffer.
            buffer.resize(1 << 20);
            const ssize_t got = pread(from, buffer.data(), size_t(qMin<off_t>(hole - at, off_t(buffer.size()))), at);
            if (got <= 0 || pwrite(to, buffer.data(), size_t(got), at) != got)
                return false;
            at += got;
        }
        data = hole;
    }
    return true;
}

} // namespace

StandInNames::~StandInNames()
{
    if (m_folder.isEmpty())
        return;
    removeStandIns();
    folderToRemove[0] = '\0';
    standInsToRemove = 0;
    m_endingSignals.reset();
}

bool StandInNames::makeFolder()
{
    if (!m_folder.isEmpty())
        return true;
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/lumo-host-XXXXXX";
    if (folder.size() >= PATH_MAX || !mkdtemp(folder.data()))
        return false;
    m_folder = folder;
    std::memcpy(folderToRemove, folder.constData(), size_t(folder.size()) + 1);
    m_endingSignals.emplace(removeStandIns);
    return true;
}

QString StandInNames::nameFor(const QString &file)
{
    if (!makeFolder())
        return QString();
    char name[PATH_MAX + 32];
    // Counted before it exists, so that a signal between the two removes it too.
    standInsToRemove = ++m_count;
    standInName(m_folder.constData(), m_count, name);
    const QByteArray source = LumoPluginHost::FileName::encode(file);
    if (::link(source.constData(), name) == 0)
        return QFile::decodeName(name);
    const int from = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (from < 0 || fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (from >= 0)
            ::close(from);
        return QString();
    }
    const int to = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool copied = to >= 0 && streamCopy(from, to);
    ::close(from);
    if (to >= 0 && (::close(to) != 0 || !copied)) {
        ::unlink(name);
        return QString();
    }
    return to >= 0 ? QFile::decodeName(name) : QString();
}

} // namespace LumoHost
