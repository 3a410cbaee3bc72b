// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "sandbox_p.h"

#include "child_engine_p.h"
#include "descriptor_passing_p.h"
#include "landlock_p.h"
#include "seccomp_filter_p.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <poll.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;

namespace LumoPluginHost {

namespace {

struct PassedVariable
{
    const char *name;
    bool prefix; // every variable whose name starts so
};

// What a Qt plug-in needs to behave as it would in the suite's client; nothing that leads
// to the user's secrets, sessions or display.
const PassedVariable passedVariableTable[] = {
    {"PATH", false},                        // programs it starts are found as the host finds them
    {"LANG", false},                        // the locale: translations, number and date formats
    {"LANGUAGE", false},
    {"LC_", true},
    {"TZ", false},                          // times shown in the user's zone
    {"QT_QPA_PLATFORM", false},             // the platform the host runs on (offscreen in tests)
    {"QT_QPA_PLATFORM_PLUGIN_PATH", false}, // where that platform's plug-in lies
    {"QT_PLUGIN_PATH", false},              // Qt's own plug-ins, as the host found them
    {"QT_DEBUG_PLUGINS", false},            // diagnostics the user asked for
    {"QT_LOGGING_RULES", false},
    {"LD_LIBRARY_PATH", false},             // it shaped the loading the host reports
    {"LUMO_", true},                        // the suite's own settings (the tests' fixtures read theirs)
    {"ASAN_OPTIONS", false},                // the sanitizer builds' settings
    {"UBSAN_OPTIONS", false},
    {"LSAN_OPTIONS", false},
};

// The one folder under the scratch folder, and the variables that name it. A folder for
// each cost every child six more to make and remove, which on ext4 came to a seventh of the
// CPU of a large scan, growing with the inodes freed just before; what a plug-in keeps
// there is thrown away with the scratch folder either way.
const char scratchHome[] = "home";
const char *const scratchVariables[] = {"HOME",          "TMPDIR",         "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                        "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

const char *const programFolders[] = {"/usr", "/lib", "/lib64", "/lib32", "/libx32", "/bin", "/sbin", "/opt"};
const char *const dataFolders[] = {"/etc", "/var/cache/fontconfig", "/var/lib", "/proc", "/sys"};
// Not /dev/tty: it would read the user's keystrokes and write into their terminal.
const char *const devices[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

// The builds whose memory cannot be limited are those with AddressSanitizer.
bool hasAddressSanitizer()
{
    return !ChildEngine::canLimitMemory();
}

bool passes(const char *entry)
{
    const char *equals = std::strchr(entry, '=');
    if (!equals)
        return false;
    const std::string name(entry, equals);
    for (const PassedVariable &variable : passedVariableTable) {
        if (variable.prefix ? name.compare(0, std::strlen(variable.name), variable.name) == 0 : name == variable.name)
            return true;
    }
    return false;
}

bool makeFolder(const std::string &path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool scrubEnvironment(const QString &scratch)
{
    if (scratch.isEmpty())
        return false;
    std::vector<std::string> kept;
    for (char **entry = environ; entry && *entry; ++entry) {
        if (passes(*entry))
            kept.emplace_back(*entry);
    }
    if (clearenv() != 0)
        return false;
    for (const std::string &entry : kept) {
        const size_t equals = entry.find('=');
        if (setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1) != 0)
            return false;
    }
    const std::string home = QFile::encodeName(scratch).toStdString() + '/' + scratchHome;
    if (!makeFolder(home))
        return false;
    for (const char *variable : scratchVariables) {
        if (setenv(variable, home.c_str(), 1) != 0)
            return false;
    }
    return true;
}

// Soft and hard limit at value, or at the hard limit already lower.
bool lowerLimit(int resource, rlim_t value)
{
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0)
        return false;
    if (limit.rlim_max != RLIM_INFINITY)
        value = std::min(value, limit.rlim_max);
    limit.rlim_cur = limit.rlim_max = value;
    return setrlimit(resource, &limit) == 0;
}

bool dropCapabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    bool any = false;
    for (const __user_cap_data_struct &word : data)
        any = any || word.effective || word.permitted || word.inheritable;
    if (!any)
        return true;
    // The bounding set first: dropping from it needs CAP_SETPCAP, which capset takes away.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return false;
    }
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return false;
    std::memset(data, 0, sizeof data);
    return syscall(SYS_capset, &header, data) == 0;
}

bool applyLimits(const Sandbox::Protections &in)
{
    if (in.noCapabilities && !dropCapabilities())
        return false;
    if (in.memoryBytes > 0
        && !(lowerLimit(RLIMIT_AS, rlim_t(in.memoryBytes)) && lowerLimit(RLIMIT_DATA, rlim_t(in.memoryBytes))))
        return false;
    if (in.fileBytes > 0 && !lowerLimit(RLIMIT_FSIZE, rlim_t(in.fileBytes)))
        return false;
    return lowerLimit(RLIMIT_CORE, 0);
}

bool restrictFiles(const Sandbox::Settings &settings, int abi)
{
    Landlock landlock(abi);
    bool ruled = landlock.isValid();
    for (const char *folder : programFolders)
        ruled = ruled && landlock.allowReading(QString::fromLatin1(folder), true);
    for (const char *folder : dataFolders)
        ruled = ruled && landlock.allowReading(QString::fromLatin1(folder), false);
    for (const char *device : devices)
        ruled = ruled && landlock.allowDevice(QString::fromLatin1(device));
    // Libraries are loaded from these (the plug-in's own folder, the program's): executable too.
    for (const QString &path : settings.readable)
        ruled = ruled && landlock.allowReading(path, true);
    // A sanitizer build's run-time reads its suppression files when it first reports.
    for (const char *variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        for (const QString &option : qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (option.startsWith(QLatin1String("suppressions=")))
                ruled = ruled && landlock.allowReading(option.mid(13), false);
        }
    }
    return ruled && landlock.allowEverything(settings.scratch) && landlock.restrictSelf();
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

QString limitsText(const Sandbox::Protections &in)
{
    QStringList limits;
    if (in.memoryBytes > 0)
        limits << megabytes(in.memoryBytes) + QStringLiteral(" address space");
    if (in.processes > 0)
        limits << QString::number(in.processes) + QStringLiteral(" processes");
    if (in.fileBytes > 0)
        limits << megabytes(in.fileBytes) + QStringLiteral(" files");
    return limits.isEmpty() ? QStringLiteral("none") : limits.join(QStringLiteral(", "));
}

QString describeLandlock(const Sandbox::Protections &in)
{
    if (in.landlockAbi < 1)
        return QStringLiteral("no Landlock");
    QStringList rules{QStringLiteral("files")};
    if (in.landlockSocketFiles)
        rules << QStringLiteral("socket files");
    if (in.landlockTcp)
        rules << QStringLiteral("TCP");
    if (in.landlockScopes)
        rules << QStringLiteral("signals and abstract sockets");
    return QStringLiteral("Landlock ABI %1: %2").arg(in.landlockAbi).arg(rules.join(QStringLiteral(", ")));
}

} // namespace

const char Sandbox::LandlockAbiVariable[] = "LUMO_SANDBOX_LANDLOCK_ABI";

QString Sandbox::Protections::describe() const
{
    if (!enabled)
        return QStringLiteral("off (--no-sandbox): limits only: ") + limitsText(*this);
    QStringList parts{describeLandlock(*this)};
    parts << (seccomp ? (seccompSignals ? QStringLiteral("seccomp (signals too)") : QStringLiteral("seccomp"))
                      : QStringLiteral("no seccomp"));
    parts << QStringLiteral("no new privileges") << QStringLiteral("no capabilities") << QStringLiteral("limits: ") + limitsText(*this);
    return parts.join(QStringLiteral("; "));
}

QJsonObject Sandbox::Protections::toJson() const
{
    return QJsonObject{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("environment"), environment},
        {QStringLiteral("noNewPrivileges"), noNewPrivileges},
        {QStringLiteral("noCapabilities"), noCapabilities},
        {QStringLiteral("landlockAbi"), landlockAbi},
        {QStringLiteral("landlockFiles"), landlockFiles},
        {QStringLiteral("landlockSocketFiles"), landlockSocketFiles},
        {QStringLiteral("landlockTcp"), landlockTcp},
        {QStringLiteral("landlockScopes"), landlockScopes},
        {QStringLiteral("seccomp"), seccomp},
        {QStringLiteral("seccompSignals"), seccompSignals},
        {QStringLiteral("memoryBytes"), double(memoryBytes)},
        {QStringLiteral("processes"), processes},
        {QStringLiteral("fileBytes"), double(fileBytes)},
    };
}

Sandbox::Support Sandbox::probe()
{
    Support support;
    support.landlockAbi = Landlock::kernelAbi();
    bool capped = false;
    const int cap = qEnvironmentVariableIntValue(LandlockAbiVariable, &capped);
    if (capped && cap >= 0)
        support.landlockAbi = std::min(support.landlockAbi, cap);
    support.seccomp = SeccompFilter::available();
    return support;
}

Sandbox::Protections Sandbox::protections(const Settings &settings, const Support &support)
{
    Protections in;
    in.enabled = settings.enabled;
    in.memoryBytes = ChildEngine::canLimitMemory() ? std::max<qint64>(settings.memoryBytes, 0) : 0;
    in.fileBytes = std::max<qint64>(settings.fileBytes, 0);
    in.noCapabilities = settings.enabled;
    if (!settings.enabled)
        return in;
    in.environment = true;
    in.noNewPrivileges = true;
    in.landlockAbi = std::min(support.landlockAbi, Landlock::NewestKnownAbi);
    in.landlockFiles = in.landlockAbi >= 1;
    in.landlockTcp = in.landlockAbi >= 4;
    in.landlockScopes = in.landlockAbi >= 6;
    in.landlockSocketFiles = in.landlockAbi >= 9;
    in.seccomp = support.seccomp;
    in.seccompSignals = in.seccomp && !in.landlockScopes;
    // Each start waits on seccomp's answer, which the child's supervisor gives from its count.
    in.processes = in.seccomp ? std::max(settings.processes, 0) : 0;
    return in;
}

QStringList Sandbox::loadedLibraryFolders()
{
    QStringList folders;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return folders;
    // address perms offset device inode path: "7f..-7f.. r-xp 00000000 08:01 1234 /usr/lib/x.so"
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1).size() < 3 || fields.at(1).at(2) != 'x' || !fields.at(5).startsWith('/'))
            continue;
        const QString path = QFile::decodeName(line.mid(line.indexOf('/')));
        if (path.endsWith(QLatin1String(" (deleted)")))
            continue;
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

bool Sandbox::confine(const Settings &settings, const Support &support, int *startListener)
{
    if (startListener)
        *startListener = -1;
    const Protections in = protections(settings, support);
    if (in.environment && !scrubEnvironment(settings.scratch))
        return false;
    if (!applyLimits(in))
        return false;
    if (!in.enabled)
        return true;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    if (in.landlockFiles && !restrictFiles(settings, in.landlockAbi))
        return false;
    SeccompFilter::Options filter;
    // AddressSanitizer's leak checker ptraces the process's own threads at exit.
    filter.allowPtrace = hasAddressSanitizer();
    filter.confineSignals = in.seccompSignals;
    if (in.seccomp && !SeccompFilter::install(filter))
        return false;
    if (in.processes > 0) {
        if (!startListener)
            return false;
        *startListener = SeccompFilter::installStartCounter();
        return *startListener >= 0;
    }
    return true;
}

bool Sandbox::answerStart(int startListener, int limit, int *started)
{
    switch (SeccompFilter::answerStart(startListener, *started < limit)) {
    case SeccompFilter::Answer::Allowed:
        ++*started;
        return true;
    case SeccompFilter::Answer::Gone:
        return true;
    case SeccompFilter::Answer::Failed:
        break;
    }
    return false;
}

bool Sandbox::sendStartListener(int socket, int startListener)
{
    const char byte = 0;
    return DescriptorPassing::send(socket, &byte, 1, &startListener, 1) == 1;
}

int Sandbox::receiveStartListener(int socket)
{
    char byte = 0;
    int startListener = -1;
    bool whole = false;
    ssize_t size;
    do {
        size = DescriptorPassing::receive(socket, &byte, 1, &startListener, 1, &whole);
    } while (size < 0 && errno == EINTR);
    return startListener;
}

int Sandbox::waitAnswering(pid_t child, int startListener, int limit)
{
    int waitStatus = 0;
    int started = 0;
    int process = -1;
#ifdef SYS_pidfd_open
    if (startListener >= 0)
        process = int(syscall(SYS_pidfd_open, child, 0));
#endif
    bool ended = false;
    while (startListener >= 0 && !ended) {
        pollfd descriptors[2] = {{startListener, POLLIN, 0}, {process, POLLIN, 0}};
        // Without a process descriptor the child's end is looked for now and then.
        const int ready = poll(descriptors, process >= 0 ? 2 : 1, process >= 0 ? -1 : 5);
        if (ready < 0 && errno != EINTR)
            break;
        if ((descriptors[0].revents & POLLIN) && !answerStart(startListener, limit, &started))
            break;
        // No task that could start anything is left.
        if (descriptors[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        ended = process >= 0 ? (descriptors[1].revents & POLLIN) != 0 : waitpid(child, &waitStatus, WNOHANG) == child;
    }
    if (!ended || process >= 0) {
        while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
        }
    }
    if (process >= 0)
        close(process);
    return waitStatus;
}

QStringList Sandbox::passedVariables()
{
    QStringList names;
    for (const PassedVariable &variable : passedVariableTable)
        names << QString::fromLatin1(variable.name) + (variable.prefix ? QStringLiteral("*") : QString());
    return names;
}

} // namespace LumoPluginHost
