// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "landlock_p.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Older kernel headers (Debian 12's end at ABI 2) lack the newer rights; their values are the kernel's ABI.
#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#endif
#ifndef __NR_landlock_add_rule
#define __NR_landlock_add_rule 445
#endif
#ifndef __NR_landlock_restrict_self
#define __NR_landlock_restrict_self 446
#endif
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_FS_RESOLVE_UNIX
#define LANDLOCK_ACCESS_FS_RESOLVE_UNIX (1ULL << 16)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#endif
#ifndef LANDLOCK_ACCESS_NET_CONNECT_TCP
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif
#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif

namespace LumoPluginHost {

namespace {

// The ruleset's attributes as the newest ABI here knows them; an older kernel is given
// only the fields it knows (rulesetSize()).
struct RulesetAttributes
{
    quint64 handledFiles;
    quint64 handledNetwork;
    quint64 scoped;
};

constexpr quint64 readFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr quint64 readFolder = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr quint64 execute = LANDLOCK_ACCESS_FS_EXECUTE;
// The rights that a rule on a file (not a folder) may grant.
constexpr quint64 fileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
    | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV;

quint64 handledFileRights(int abi)
{
    quint64 rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1: execute ... make symlink
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    if (abi >= 9)
        rights |= LANDLOCK_ACCESS_FS_RESOLVE_UNIX;
    return rights;
}

size_t rulesetSize(int abi)
{
    if (abi >= 6)
        return sizeof(RulesetAttributes);
    if (abi >= 4)
        return offsetof(RulesetAttributes, scoped);
    return offsetof(RulesetAttributes, handledNetwork);
}

} // namespace

int Landlock::kernelAbi()
{
    const long abi = syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

Landlock::Landlock(int abi)
    : m_abi(qBound(1, abi, NewestKnownAbi))
    , m_handledFiles(handledFileRights(m_abi))
{
    RulesetAttributes attributes{m_handledFiles, 0, 0};
    // No port is ever allowed: TCP binds and connects fail with EACCES.
    if (m_abi >= 4)
        attributes.handledNetwork = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
    if (m_abi >= 6)
        attributes.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
    m_ruleset = int(syscall(__NR_landlock_create_ruleset, &attributes, rulesetSize(m_abi), 0));
}

Landlock::~Landlock()
{
    if (m_ruleset >= 0)
        close(m_ruleset);
}

bool Landlock::isValid() const
{
    return m_ruleset >= 0;
}

bool Landlock::allowReading(const QString &path, bool executable)
{
    const quint64 extra = executable ? execute : 0;
    return allow(path, readFolder | extra, readFile | extra);
}

bool Landlock::allowDevice(const QString &path)
{
    // Truncating matters for "> /dev/null", which opens with O_TRUNC.
    const quint64 rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;
    return allow(path, rights, rights);
}

bool Landlock::allowEverything(const QString &path)
{
    return allow(path, m_handledFiles, fileRights);
}

bool Landlock::allow(const QString &path, quint64 folderRights, quint64 fileRightsAllowed)
{
    if (m_ruleset < 0)
        return false;
    const int descriptor = open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    // What does not exist needs no rule; nothing else can make it readable later.
    if (descriptor < 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat status;
    bool done = fstat(descriptor, &status) == 0;
    if (done) {
        const quint64 wanted = S_ISDIR(status.st_mode) ? folderRights : (fileRightsAllowed & fileRights);
        struct landlock_path_beneath_attr rule = {};
        rule.allowed_access = wanted & m_handledFiles;
        rule.parent_fd = descriptor;
        done = syscall(__NR_landlock_add_rule, m_ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    }
    close(descriptor);
    return done;
}

bool Landlock::restrictSelf()
{
    if (m_ruleset < 0 || prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1)
        return false;
    const bool done = syscall(__NR_landlock_restrict_self, m_ruleset, 0) == 0;
    close(m_ruleset);
    m_ruleset = -1;
    return done;
}

} // namespace LumoPluginHost
