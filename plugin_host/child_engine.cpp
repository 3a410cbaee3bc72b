// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_engine_p.h"

#include "descriptor_passing_p.h"
#include "elf_file_p.h"
#include "library_path_p.h"

#include "logging_p.h"
#include "platform_screens_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMutex>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_ADDRESS_SANITIZER 1
#endif
#endif

extern char **environ;

namespace LumoPluginHost {

namespace {

using Clock = std::chrono::steady_clock;

// What a supervisor says on an item's status pipe, one record a write (atomic on a pipe).
enum RecordTag : qint32 {
    SupervisorRecord = 1, // value: the supervisor's pid
    ChildRecord = 2,      // value: the child's pid, which leads its group
    EndedRecord = 3,      // value: the child's wait status, once all it started is gone
    AbandonedRecord = 4,  // the supervisor was told to end (its server or host died): no verdict
    FailedRecord = 5,     // value: the errno of a scratch folder or fork that failed
};
struct Record
{
    qint32 tag;
    qint32 value;
};

constexpr quint8 messageVersion = 3;
// The largest item message: file names, a check's name, the readable folders.
constexpr int mostMessageBytes = 1 << 20;
// Above the descriptors that a plug-in's own opening would take first.
constexpr int lowestProtocolDescriptor = 512;
// An item whose server died under it this often is not tried again.
constexpr int mostAttempts = 3;

bool adopting = false;
const char bindNowVariable[] = "LD_BIND_NOW";

// The parent of the process named by the decimal text, from /proc/PID/stat; -1 if none is
// read. Async-signal-safe, as the scan below.
pid_t parentOf(const char *pid)
{
    char path[48] = "/proc/";
    size_t length = 6;
    for (; *pid && length < sizeof path - 6; ++pid)
        path[length++] = *pid;
    std::memcpy(path + length, "/stat", 6);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char stat[512];
    const ssize_t size = read(file, stat, sizeof stat - 1);
    close(file);
    if (size <= 0)
        return -1;
    // "PID (NAME) STATE PPID ...": the name may hold anything, a parenthesis too.
    ssize_t at = size;
    while (at > 0 && stat[at - 1] != ')')
        --at;
    at += 2; // " S", then " PPID"
    if (at >= size || stat[at] != ' ')
        return -1;
    pid_t parent = 0;
    for (++at; at < size && stat[at] >= '0' && stat[at] <= '9'; ++at)
        parent = parent * 10 + (stat[at] - '0');
    return parent;
}

// Sends SIGKILL to every child of self, and to the group that each one leads.
void killEachChild(pid_t self)
{
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    alignas(dirent64) char entries[4096];
    for (ssize_t size; (size = getdents64(proc, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            pid_t pid = 0;
            const char *name = entry->d_name;
            for (; *name >= '0' && *name <= '9'; ++name)
                pid = pid * 10 + (*name - '0');
            if (*name != '\0' || pid <= 0 || parentOf(entry->d_name) != self)
                continue;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
    }
    close(proc);
}

// The scratch folder of the run in progress, for a host that a signal ends; empty for none.
char scratchToRemove[4096];

// Removes the folder name in parent and what it holds, depth folders deep at most; whether
// it is gone. Async-signal-safe: no allocation, a small buffer a level.
bool removeTree(int parent, const char *name, int depth)
{
    const int directory = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory >= 0) {
        alignas(dirent64) char entries[1024];
        // Read again from the start while a pass removed something: removing while reading
        // may skip entries.
        for (bool removed = true; removed && lseek(directory, 0, SEEK_SET) == 0;) {
            removed = false;
            for (ssize_t size; (size = getdents64(directory, entries, sizeof entries)) > 0;) {
                for (ssize_t at = 0; at < size;) {
                    const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
                    at += entry->d_reclen;
                    const char *child = entry->d_name;
                    if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0)
                        continue;
                    if (unlinkat(directory, child, 0) == 0 || (depth > 0 && removeTree(directory, child, depth - 1)))
                        removed = true;
                }
            }
        }
        close(directory);
    }
    return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

void endBySignal(int number)
{
    ChildEngine::killChildren();
    // The supervisors it killed left their children's scratch folders.
    if (scratchToRemove[0] != '\0')
        removeTree(AT_FDCWD, scratchToRemove, 16);
    // Then ends as the signal would have ended the process without the handler.
    signal(number, SIG_DFL);
    raise(number);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, number);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
}

void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// Closes every descriptor from first to last (inclusive) but keep.
void closeRange(unsigned first, unsigned last)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    const long open = sysconf(_SC_OPEN_MAX);
    const unsigned end = open > 0 ? unsigned(qMin<long>(open, 1 << 20)) : 1024;
    for (unsigned descriptor = first; descriptor <= last && descriptor < end; ++descriptor)
        close(int(descriptor));
}

bool appendBounded(QByteArray &buffer, const char *bytes, qsizetype size, qsizetype limit)
{
    if (buffer.size() > limit)
        return false;
    buffer.append(bytes, qMin(size, limit + 1 - buffer.size()));
    return buffer.size() <= limit;
}

void writeRecord(int descriptor, qint32 tag, qint32 value)
{
    const Record record{tag, value};
    ssize_t written;
    do {
        written = write(descriptor, &record, sizeof record);
    } while (written < 0 && errno == EINTR);
}

// The threads of this process, from /proc/self/stat; -1 when it cannot be read.
int threadCount()
{
    const int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char stat[1024];
    const ssize_t size = read(file, stat, sizeof stat - 1);
    close(file);
    if (size <= 0)
        return -1;
    stat[size] = '\0';
    const char *at = std::strrchr(stat, ')');
    // After the name: state, then 17 numbers, then the threads (the stat's 20th field).
    for (int field = 0; at && field < 18; ++field)
        at = std::strchr(at + 1, ' ');
    return at ? std::atoi(at + 1) : -1;
}

// The fields of an item's message one after another, each value in this machine's layout
// (both ends are this program on this machine), each text or bytes behind its length:
// no stream, no conversion, a copy of each.
class MessageWriter
{
public:
    explicit MessageWriter(size_t expected) { m_bytes.reserve(expected); }

    template<typename T>
    MessageWriter &operator<<(T value)
    {
        static_assert(std::is_arithmetic<T>::value, "a number or a flag");
        return add(&value, sizeof value);
    }
    MessageWriter &operator<<(const QByteArray &bytes) { return counted(bytes.constData(), bytes.size(), 1); }
    MessageWriter &operator<<(const QString &text) { return counted(text.constData(), text.size(), sizeof(QChar)); }
    MessageWriter &operator<<(const QStringList &texts)
    {
        *this << quint32(texts.size());
        for (const QString &text : texts)
            *this << text;
        return *this;
    }

    std::vector<char> &bytes() { return m_bytes; }

private:
    MessageWriter &add(const void *data, size_t size)
    {
        const auto *begin = static_cast<const char *>(data);
        m_bytes.insert(m_bytes.end(), begin, begin + size);
        return *this;
    }
    MessageWriter &counted(const void *data, qsizetype count, size_t unit)
    {
        *this << quint32(count);
        return add(data, size_t(count) * unit);
    }

    std::vector<char> m_bytes;
};

// MessageWriter's fields read back, each within what is left; false once one is not there.
class MessageReader
{
public:
    explicit MessageReader(const QByteArray &bytes)
        : m_at(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    {
    }

    template<typename T>
    MessageReader &operator>>(T &value)
    {
        static_assert(std::is_arithmetic<T>::value, "a number or a flag");
        value = T();
        if (take(qsizetype(sizeof value)))
            std::memcpy(&value, m_at - sizeof value, sizeof value);
        return *this;
    }
    MessageReader &operator>>(QByteArray &bytes)
    {
        const char *data = nullptr;
        const qsizetype count = counted(1, &data);
        bytes = data ? QByteArray(data, count) : QByteArray();
        return *this;
    }
    MessageReader &operator>>(QString &text)
    {
        const char *data = nullptr;
        const qsizetype count = counted(qsizetype(sizeof(QChar)), &data);
        text = data ? QString(reinterpret_cast<const QChar *>(data), count) : QString();
        return *this;
    }
    MessageReader &operator>>(QStringList &texts)
    {
        quint32 count = 0;
        *this >> count;
        texts.clear();
        // Each text takes its length at least: a count beyond what is left is damage.
        for (quint32 at = 0; m_ok && at < count; ++at) {
            QString text;
            *this >> text;
            texts << text;
        }
        return *this;
    }

    /** Whether every field was there, and nothing is left. */
    bool whole() const { return m_ok && m_at == m_end; }

private:
    bool take(qsizetype size)
    {
        m_ok = m_ok && size <= m_end - m_at;
        if (m_ok)
            m_at += size;
        return m_ok;
    }

    qsizetype counted(qsizetype unit, const char **data)
    {
        quint32 count = 0;
        *this >> count;
        const char *const start = m_at;
        if (!m_ok || qsizetype(count) > (m_end - m_at) / unit || !take(qsizetype(count) * unit))
            return 0;
        *data = start;
        return qsizetype(count);
    }

    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

// What the host sends the server for one item; read by the supervisor.
struct Message
{
    QByteArray token;
    QByteArray payload;
    QString scratchBase;
    Sandbox::Settings sandbox;
    Sandbox::Support support;

    std::vector<char> write() const
    {
        MessageWriter out(4096);
        out << messageVersion << token << payload << scratchBase << sandbox.enabled << sandbox.readable
            << sandbox.memoryBytes << qint32(sandbox.processes) << sandbox.fileBytes
            << qint32(support.landlockAbi) << support.seccomp;
        return std::move(out.bytes());
    }

    bool read(const QByteArray &bytes)
    {
        MessageReader in(bytes);
        quint8 version = 0;
        qint32 processes = 0;
        qint32 landlockAbi = 0;
        in >> version >> token >> payload >> scratchBase >> sandbox.enabled >> sandbox.readable >> sandbox.memoryBytes
            >> processes >> sandbox.fileBytes >> landlockAbi >> support.seccomp;
        sandbox.processes = processes;
        support.landlockAbi = landlockAbi;
        return in.whole() && version == messageVersion && !token.isEmpty();
    }
};

// The supervisor's child and what it was told, for its signal handler.
std::atomic<int> supervisedChild{0};
std::atomic<int> supervisorAbandoned{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void onSupervisorSignal(int)
{
    supervisorAbandoned.store(1);
    const int child = supervisedChild.load();
    if (child > 0) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
    }
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    // Depth first, links never followed: only what is inside the folder goes.
    remove(path);
    return 0;
}

// In the child, from fork to the handler: never returns.
[[noreturn]] void runChild(pid_t supervisor, const Message &message, int protocolWrite, int errorsWrite, int startSocket,
                           const ChildEngine::MakeApplication &makeApplication, const ChildEngine::Handler &handler)
{
    // The plug-in's kill(0, ...) stays in its own group; it dies with its supervisor.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Its own /proc files are its own again; the server's and the supervisor's stay out of
    // reach (their memory, their descriptors), whatever Landlock the kernel has.
    prctl(PR_SET_DUMPABLE, 1);
    if (getppid() != supervisor)
        _exit(127);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // Only the protocol (far up) and standard error stay: nothing of the server's or the
    // host's is the plug-in's to use.
    const int protocol = fcntl(protocolWrite, F_DUPFD_CLOEXEC, lowestProtocolDescriptor);
    dup2(errorsWrite, STDERR_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0 && nothing != STDIN_FILENO) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    // The supervisor's socket for the start counter, just above: gone before the plug-in runs.
    const int starts = protocol < 0 ? -1 : fcntl(startSocket, F_DUPFD_CLOEXEC, protocol + 1);
    if (protocol < 0 || starts < 0)
        _exit(127);
    closeRange(3, unsigned(protocol) - 1);
    closeRange(unsigned(protocol) + 1, unsigned(starts) - 1);
    closeRange(unsigned(starts) + 1, ~0U);

    int startListener = -1;
    if (threadCount() != 1 || !Sandbox::confine(message.sandbox, message.support, &startListener))
        _exit(Sandbox::ConfinementFailedExitCode);
    if (startListener >= 0 && !Sandbox::sendStartListener(starts, startListener))
        _exit(Sandbox::ConfinementFailedExitCode);
    if (startListener >= 0)
        close(startListener);
    close(starts);

    // Made first: an allocation that fails while the application is built is still told.
    const ChildChannel channel(protocol, message.token);
    // No display is the child's to reach, whatever platform the host runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application = makeApplication ? makeApplication() : nullptr;
    PlatformScreens screens;
    handler(message.payload, channel);
    // The result is out: the plug-in's exit-time clean-ups run, and are judged, but
    // nothing of the application is torn down for nobody.
    screens.cutTies();
    std::fflush(nullptr);
    std::exit(0);
}

// In a supervisor, forked by the server for one item: never returns.
[[noreturn]] void supervise(pid_t server, const QByteArray &bytes, const int descriptors[3],
                            const ChildEngine::MakeApplication &makeApplication, const ChildEngine::Handler &handler)
{
    const int protocolWrite = descriptors[0];
    const int status = descriptors[1];
    const int errorsWrite = descriptors[2];
    // Whoever ends it (its server's death, the host's signal), it first kills its child.
    struct sigaction action = {};
    action.sa_handler = onSupervisorSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != server)
        supervisorAbandoned.store(1);
    // What the plug-in starts in a group or session of its own comes back here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    writeRecord(status, SupervisorRecord, qint32(getpid()));

    Message message;
    if (!message.read(bytes)) {
        writeRecord(status, FailedRecord, EINVAL);
        _exit(0);
    }
    QByteArray scratch = QFile::encodeName(message.scratchBase) + "/item-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        writeRecord(status, FailedRecord, errno);
        _exit(0);
    }
    message.sandbox.scratch = QFile::decodeName(scratch);

    const pid_t self = getpid();
    int starts[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, starts) != 0) {
        writeRecord(status, FailedRecord, errno);
        _exit(0);
    }
    const pid_t child = supervisorAbandoned.load() ? -1 : fork();
    if (child == 0)
        runChild(self, message, protocolWrite, errorsWrite, starts[1], makeApplication, handler);
    const int forkError = errno;
    supervisedChild.store(int(child));
    close(protocolWrite);
    close(errorsWrite);
    close(starts[1]);
    int waitStatus = 0;
    int startListener = -1;
    if (child > 0) {
        // As the child does: whichever runs first, the group exists before anyone signals it.
        setpgid(child, child);
        writeRecord(status, ChildRecord, qint32(child));
        if (supervisorAbandoned.load())
            onSupervisorSignal(0);
        startListener = Sandbox::receiveStartListener(starts[0]);
        waitStatus = Sandbox::waitAnswering(child, startListener, message.sandbox.processes);
        ::kill(-child, SIGKILL);
    }
    close(starts[0]);
    // Everything the plug-in started, in its group or elsewhere, is gone before the verdict;
    // meanwhile its starts wait unanswered, and the listener stays open, so that nothing it
    // left can start more, nor take the starts to a listener of its own.
    ChildEngine::killChildren();
    if (startListener >= 0)
        close(startListener);
    if (child < 0)
        writeRecord(status, supervisorAbandoned.load() ? AbandonedRecord : FailedRecord, forkError);
    else
        writeRecord(status, supervisorAbandoned.load() ? AbandonedRecord : EndedRecord, waitStatus);
    // The item is over for the host once this closes. Removing the scratch folder takes
    // milliseconds on a journalling file system, so it comes after: the server waits for
    // this supervisor before it exits, and the host for the server before it removes the
    // run's folder.
    close(status);
    nftw(scratch.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    _exit(0);
}

// The offscreen and minimal platform plug-ins, which each child loads as it builds its
// application: loaded and bound once here, each child's load finds them in place. Qt's own
// libraries, whose initializers start nothing; any other platform is left to the children.
void preloadPlatform()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen" && platform != "minimal")
        return;
#if QT_VERSION_MAJOR >= 6
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    const QByteArray file = QFile::encodeName(plugins) + "/platforms/libq" + platform + ".so";
    dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// Strings kept for execve(), which takes them as an array of pointers that a null ends: the
// fork server's argv and its environment.
struct ExecStrings
{
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;

    void add(const QByteArray &text) { storage.push_back(text); }
    char **finish()
    {
        pointers.clear();
        for (QByteArray &text : storage)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// One item on its way: its pipes and what they gave.
struct Running
{
    int item = -1;
    QByteArray token;
    int protocol = -1;
    int status = -1;
    int errors = -1;
    QByteArray protocolText;
    QByteArray errorText;
    QByteArray statusBytes;
    bool errorsCut = false;
    pid_t supervisor = 0;
    pid_t child = 0;
    bool ended = false;     // the supervisor said how the child ended
    bool abandoned = false; // the supervisor ended without a verdict
    int failure = 0;        // the supervisor could not start the child: its errno
    int waitStatus = 0;
    bool timedOut = false;
    bool overflow = false;
    Clock::time_point deadline;
};

class Run
{
public:
    Run(const ChildEngine &engine, const ChildEngine::Settings &settings, const QVector<ChildEngine::Item> &items,
        const ChildEngine::Schedule &schedule, const ChildEngine::Settled &settled)
        : m_engine(engine)
        , m_settings(settings)
        , m_items(items)
        , m_schedule(schedule)
        , m_settled(settled)
        , m_outcomes(items.size())
        , m_attempts(items.size(), 0)
        , m_support(Sandbox::probe())
    {
        for (int index = 0; index < items.size(); ++index)
            m_queue.push_back(index);
        m_argv.add(QFile::encodeName(settings.program));
        for (const QString &argument : settings.arguments)
            m_argv.add(QFile::encodeName(argument));
        for (char **variable = environ; *variable; ++variable) {
            if (std::strncmp(*variable, "LD_BIND_NOW=", 12) != 0)
                m_environment.add(*variable);
        }
        // Every symbol of the server's libraries bound once, there, rather than in each child.
        m_environment.add(QByteArray(bindNowVariable) + "=1");
    }

    QVector<ChildProtocol::Outcome> run(int *started)
    {
        QByteArray base = QFile::encodeName(QDir::tempPath()) + "/lumo-items-XXXXXX";
        if (!mkdtemp(base.data())) {
            failAll(QString::fromLocal8Bit(std::strerror(errno)));
            *started = 0;
            return m_outcomes;
        }
        m_scratchBase = QFile::decodeName(base);
        if (size_t(base.size()) < sizeof scratchToRemove)
            std::memcpy(scratchToRemove, base.constData(), size_t(base.size()) + 1);
        while (!m_queue.empty() || !m_running.empty()) {
            fill();
            if (!m_running.empty())
                wait();
        }
        stopServer();
        // Once the server is collected, every child left is something that a plug-in
        // started, which came back here when its supervisor was gone.
        if (ChildEngine::adoptsDescendants())
            ChildEngine::killChildren();
        scratchToRemove[0] = '\0';
        QDir(m_scratchBase).removeRecursively();
        *started = m_started;
        return m_outcomes;
    }

private:
    void failAll(const QString &problem)
    {
        const std::deque<int> queue = std::move(m_queue);
        m_queue.clear();
        for (const int item : queue)
            settle(item, notStarted(problem));
    }

    static ChildProtocol::Outcome notStarted(const QString &problem)
    {
        ChildProtocol::Outcome outcome;
        outcome.problem = problem;
        return outcome;
    }

    void settle(int item, const ChildProtocol::Outcome &outcome)
    {
        m_outcomes[item] = outcome;
        if (m_settled) {
            m_settled(item, outcome);
            // Whoever heard it keeps the result: many big reports are not held to the end.
            m_outcomes[item].result = QByteArray();
        }
    }

    bool startServer(QString *problem)
    {
        int pair[2] = {-1, -1};
        int execStatus[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0 || pipe2(execStatus, O_CLOEXEC) != 0) {
            *problem = QString::fromLocal8Bit(std::strerror(errno));
            for (int *descriptor : {&pair[0], &pair[1], &execStatus[0], &execStatus[1]})
                closeDescriptor(*descriptor);
            return false;
        }
        const int sendBuffer = 2 * mostMessageBytes;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
        char **argv = m_argv.finish();
        char **envp = m_environment.finish();
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // The socket is the server's standard input; nothing else of the host's passes.
            dup2(pair[1], STDIN_FILENO);
            if (nothing >= 0)
                dup2(nothing, STDOUT_FILENO);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            signal(SIGPIPE, SIG_DFL);
            const int report = fcntl(execStatus[1], F_DUPFD_CLOEXEC, 3);
            closeRange(3, unsigned(report) - 1);
            closeRange(unsigned(report) + 1, ~0U);
            execve(argv[0], argv, envp);
            const int execError = errno;
            (void)!write(report, &execError, sizeof execError);
            _exit(127);
        }
        const int forkError = errno;
        closeDescriptor(pair[1]);
        closeDescriptor(execStatus[1]);
        if (nothing >= 0)
            close(nothing);
        if (pid < 0) {
            closeDescriptor(pair[0]);
            closeDescriptor(execStatus[0]);
            *problem = QString::fromLocal8Bit(std::strerror(forkError));
            return false;
        }
        int execError = 0;
        ssize_t got;
        do {
            got = read(execStatus[0], &execError, sizeof execError);
        } while (got < 0 && errno == EINTR);
        closeDescriptor(execStatus[0]);
        if (got == sizeof execError) {
            waitpid(pid, nullptr, 0);
            closeDescriptor(pair[0]);
            *problem = QStringLiteral("%1: %2").arg(m_settings.program, QString::fromLocal8Bit(std::strerror(execError)));
            return false;
        }
        m_server = pid;
        m_socket = pair[0];
        m_descriptorsChanged = true;
        qCDebug(lcPluginHost, "fork server %d started", int(pid));
        return true;
    }

    void stopServer()
    {
        for (const pid_t lost : m_lost) {
            while (waitpid(lost, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        m_lost.clear();
        if (m_server <= 0)
            return;
        // The end of its socket tells it to exit, once its supervisors are done.
        closeDescriptor(m_socket);
        while (waitpid(m_server, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_server = 0;
        m_descriptorsChanged = true;
    }

    // Starts the items that may start, in their order, while there is room.
    void fill()
    {
        for (size_t at = 0; int(m_running.size()) < qMax(1, m_settings.jobs) && at < m_queue.size();) {
            ChildEngine::Start start = m_schedule ? m_schedule(m_queue[at]) : ChildEngine::Start::Now;
            if (start == ChildEngine::Start::Later) {
                // Nothing runs that the first could wait for: it starts rather than never.
                if (!m_running.empty() || at > 0)
                    ++at;
                else
                    start = ChildEngine::Start::Now;
                if (start == ChildEngine::Start::Later)
                    continue;
            }
            const int item = m_queue[at];
            m_queue.erase(m_queue.begin() + qsizetype(at));
            if (start == ChildEngine::Start::Never) {
                m_outcomes[item] = notStarted(QStringLiteral("not run"));
                continue;
            }
            if (m_server <= 0) {
                QString problem;
                if (!startServer(&problem)) {
                    m_queue.push_front(item);
                    failAll(problem);
                    return;
                }
            }
            if (!launch(item))
                return;
        }
    }

    // Sends the item to the server; false when the server is gone (the item waits again).
    bool launch(int item)
    {
        Running running;
        running.item = item;
        running.token = ChildProtocol::newToken();
        int protocol[2] = {-1, -1};
        int status[2] = {-1, -1};
        int errors[2] = {-1, -1};
        bool made = pipe2(protocol, O_CLOEXEC) == 0 && pipe2(status, O_CLOEXEC) == 0;
        if (made && m_settings.keepErrors)
            made = pipe2(errors, O_CLOEXEC) == 0;
        else if (made)
            made = (errors[1] = open("/dev/null", O_WRONLY | O_CLOEXEC)) >= 0;
        const int failure = errno;
        auto closeAll = [&] {
            for (int *pair : {protocol, status, errors}) {
                closeDescriptor(pair[0]);
                closeDescriptor(pair[1]);
            }
        };
        if (!made) {
            closeAll();
            settle(item, notStarted(QString::fromLocal8Bit(std::strerror(failure))));
            return true;
        }

        Message message;
        message.token = running.token;
        message.payload = m_items.at(item).payload;
        message.scratchBase = m_scratchBase;
        message.sandbox = m_engine.sandboxSettings(m_items.at(item).readable);
        message.support = m_support;
        std::vector<char> bytes = message.write();
        const int passed[3] = {protocol[1], status[1], errors[1]};
        const ssize_t sent = DescriptorPassing::send(m_socket, bytes.data(), bytes.size(), passed, 3);
        const int sendError = errno;
        // The token is the child's alone: no copy of it stays here longer than needed.
        explicit_bzero(bytes.data(), bytes.size());
        closeDescriptor(protocol[1]);
        closeDescriptor(status[1]);
        closeDescriptor(errors[1]);
        if (sent < 0) {
            closeAll();
            if (sendError == EMSGSIZE) {
                settle(item, notStarted(QString::fromLocal8Bit(std::strerror(sendError))));
                return true;
            }
            serverLost();
            retry(item);
            return false;
        }
        running.protocol = protocol[0];
        running.status = status[0];
        running.errors = m_settings.keepErrors ? errors[0] : -1;
        for (const int descriptor : {running.protocol, running.status, running.errors}) {
            if (descriptor >= 0)
                fcntl(descriptor, F_SETFL, O_NONBLOCK);
        }
        running.deadline = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
        m_running.push_back(std::move(running));
        m_descriptorsChanged = true;
        return true;
    }

    // The server is gone: its items still running end as their supervisors say (abandoned).
    void serverLost()
    {
        qCDebug(lcPluginHost, "fork server %d ended", int(m_server));
        closeDescriptor(m_socket);
        if (m_server > 0)
            m_lost.push_back(m_server);
        m_server = 0;
        m_descriptorsChanged = true;
    }

    void retry(int item)
    {
        if (++m_attempts[item] >= mostAttempts) {
            settle(item, notStarted(QStringLiteral("its fork server ended before it did, %1 times").arg(mostAttempts)));
            return;
        }
        m_queue.push_front(item);
    }

    void stop(Running &running)
    {
        if (running.child > 0) {
            ::kill(-running.child, SIGKILL);
            ::kill(running.child, SIGKILL);
        } else if (running.supervisor > 0) {
            // No child yet: its supervisor ends what it started.
            ::kill(running.supervisor, SIGTERM);
        }
    }

    void readProtocol(Running &running)
    {
        char chunk[65536];
        while (running.protocol >= 0) {
            const ssize_t size = read(running.protocol, chunk, sizeof chunk);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0)
                return;
            if (size == 0) {
                closeDescriptor(running.protocol);
                m_descriptorsChanged = true;
                return;
            }
            if (running.overflow)
                continue;
            if (!appendBounded(running.protocolText, chunk, size, ChildProtocol::MaxProtocolBytes)) {
                // Too much is the child's end.
                running.overflow = true;
                stop(running);
            }
        }
    }

    void readErrors(Running &running)
    {
        char chunk[16384];
        while (running.errors >= 0) {
            const ssize_t size = read(running.errors, chunk, sizeof chunk);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0)
                return;
            if (size == 0) {
                closeDescriptor(running.errors);
                m_descriptorsChanged = true;
                return;
            }
            if (!running.errorsCut
                && !appendBounded(running.errorText, chunk, size, ChildProtocol::MaxKeptErrorBytes)) {
                running.errorText.truncate(ChildProtocol::MaxKeptErrorBytes);
                running.errorText += "\n(the rest left out)\n";
                running.errorsCut = true;
            }
        }
    }

    void readStatus(Running &running)
    {
        char chunk[256];
        while (running.status >= 0) {
            const ssize_t size = read(running.status, chunk, sizeof chunk);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0)
                return;
            if (size == 0) {
                closeDescriptor(running.status);
                m_descriptorsChanged = true;
                return;
            }
            running.statusBytes.append(chunk, size);
            while (running.statusBytes.size() >= qsizetype(sizeof(Record))) {
                Record record;
                std::memcpy(&record, running.statusBytes.constData(), sizeof record);
                running.statusBytes.remove(0, sizeof record);
                switch (record.tag) {
                case SupervisorRecord:
                    running.supervisor = pid_t(record.value);
                    break;
                case ChildRecord:
                    running.child = pid_t(record.value);
                    ++m_started;
                    // Out of time before its pid came: stopped now.
                    if (running.timedOut || running.overflow)
                        stop(running);
                    break;
                case EndedRecord:
                    running.ended = true;
                    running.waitStatus = record.value;
                    break;
                case AbandonedRecord:
                    running.abandoned = true;
                    break;
                case FailedRecord:
                    running.failure = record.value ? record.value : EIO;
                    break;
                default:
                    break;
                }
            }
        }
    }

    void wait()
    {
        if (m_descriptorsChanged) {
            m_descriptors.clear();
            m_owners.clear();
            if (m_socket >= 0) {
                m_descriptors.push_back({m_socket, 0, 0});
                m_owners.push_back(-1);
            }
            for (size_t index = 0; index < m_running.size(); ++index) {
                const Running &running = m_running[index];
                for (const int descriptor : {running.protocol, running.status, running.errors}) {
                    if (descriptor >= 0) {
                        m_descriptors.push_back({descriptor, POLLIN, 0});
                        m_owners.push_back(int(index));
                    }
                }
            }
            m_descriptorsChanged = false;
        }
        const Clock::time_point now = Clock::now();
        Clock::time_point soonest = Clock::time_point::max();
        for (const Running &running : m_running)
            soonest = qMin(soonest, running.deadline);
        int timeout = -1;
        if (soonest != Clock::time_point::max()) {
            const qint64 left = qint64(std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count()) + 1;
            timeout = int(qBound<qint64>(0, left, qint64(1) << 30));
        }
        if (poll(m_descriptors.data(), nfds_t(m_descriptors.size()), timeout) < 0 && errno != EINTR)
            qCWarning(lcPluginHost, "poll: %s", std::strerror(errno));
        if (m_socket >= 0 && !m_descriptors.empty() && m_descriptors.front().fd == m_socket
            && (m_descriptors.front().revents & (POLLHUP | POLLERR)))
            serverLost();

        // Only what is ready is read: many children at once cost no idle reads.
        for (size_t at = 0; at < m_descriptors.size(); ++at) {
            if (m_owners[at] < 0 || !m_descriptors[at].revents)
                continue;
            Running &running = m_running[size_t(m_owners[at])];
            const int descriptor = m_descriptors[at].fd;
            if (descriptor == running.protocol)
                readProtocol(running);
            else if (descriptor == running.status)
                readStatus(running);
            else if (descriptor == running.errors)
                readErrors(running);
        }
        const Clock::time_point after = Clock::now();
        for (size_t index = 0; index < m_running.size();) {
            Running &running = m_running[index];
            if (after >= running.deadline) {
                if (!running.timedOut) {
                    running.timedOut = true;
                    stop(running);
                    // As long again for the supervisor to say so, then no more waiting.
                    running.deadline = after + std::chrono::milliseconds(m_settings.timeoutMs);
                } else {
                    giveUp(running);
                }
            }
            if (running.status < 0 && running.protocol < 0 && running.errors < 0) {
                finish(running);
                m_running.erase(m_running.begin() + qsizetype(index));
                m_descriptorsChanged = true;
            } else {
                ++index;
            }
        }
    }

    void giveUp(Running &running)
    {
        qCWarning(lcPluginHost, "item %d: no end heard from its supervisor", running.item);
        for (int *descriptor : {&running.protocol, &running.status, &running.errors})
            closeDescriptor(*descriptor);
        m_descriptorsChanged = true;
    }

    void finish(Running &running)
    {
        const int item = running.item;
        if (running.failure) {
            settle(item, notStarted(QString::fromLocal8Bit(std::strerror(running.failure))));
            return;
        }
        if (!running.ended && !running.timedOut) {
            // Its supervisor was stopped before it knew: the child's end was never seen.
            qCDebug(lcPluginHost, "item %d: its supervisor ended without a verdict, run again", item);
            retry(item);
            return;
        }
        ChildProtocol::Termination termination;
        if (running.timedOut) {
            termination.how = ChildProtocol::Termination::How::Timeout;
        } else if (WIFSIGNALED(running.waitStatus)) {
            termination.how = ChildProtocol::Termination::How::Signal;
            termination.code = WTERMSIG(running.waitStatus);
        } else {
            termination.code = WIFEXITED(running.waitStatus) ? WEXITSTATUS(running.waitStatus) : 0;
        }
        // A protocol that was stopped for too much is over the bound.
        if (running.overflow)
            running.protocolText.append(ChildProtocol::MaxProtocolBytes + 1 - running.protocolText.size(), '\n');
        ChildProtocol::Outcome outcome = ChildProtocol::decide(running.token, running.protocolText, termination);
        outcome.errors = running.errorText;
        settle(item, outcome);
    }

    const ChildEngine &m_engine;
    const ChildEngine::Settings &m_settings;
    const QVector<ChildEngine::Item> &m_items;
    const ChildEngine::Schedule &m_schedule;
    const ChildEngine::Settled &m_settled;
    QVector<ChildProtocol::Outcome> m_outcomes;
    QVector<int> m_attempts;
    Sandbox::Support m_support;
    std::deque<int> m_queue;
    std::vector<Running> m_running;
    std::vector<pollfd> m_descriptors;
    std::vector<int> m_owners; // the index in m_running of each descriptor's item, -1 for the socket
    bool m_descriptorsChanged = true;
    std::vector<pid_t> m_lost;
    ExecStrings m_argv;
    ExecStrings m_environment;
    QString m_scratchBase;
    pid_t m_server = 0;
    int m_socket = -1;
    int m_started = 0;
};

} // namespace

void ChildEngine::killChildren()
{
    const int savedErrno = errno;
    const pid_t self = getpid();
    for (bool first = true;; first = false) {
        pid_t reaped;
        int status;
        while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
        }
        // No child at all, dead or alive: the usual end of a sound plug-in's run, found
        // without reading /proc; later, a descendant that forked while being killed came
        // back here and was seen by the scan before.
        if (reaped < 0 && errno == ECHILD)
            break;
        if (!first) {
            const timespec pause{0, 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        killEachChild(self);
    }
    errno = savedErrno;
}

void ChildEngine::adoptDescendants()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    adopting = true;
    const int endingSignals[] = {SIGHUP, SIGINT, SIGTERM};
    struct sigaction action = {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    for (const int number : endingSignals)
        sigaddset(&action.sa_mask, number);
    for (const int number : endingSignals) {
        struct sigaction previous = {};
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

bool ChildEngine::adoptsDescendants()
{
    return adopting;
}

bool ChildEngine::canLimitMemory()
{
#ifdef LUMO_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

int ChildEngine::usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return qMax(1, CPU_COUNT(&cores));
}

ChildEngine::ChildEngine(Settings settings)
    : m_settings(std::move(settings))
{
}

Sandbox::Settings ChildEngine::sandboxSettings(const QStringList &readable) const
{
    Sandbox::Settings settings;
    settings.enabled = m_settings.sandbox;
    settings.readable = commonReadable() + readable;
    settings.memoryBytes = canLimitMemory() ? qMax<qint64>(m_settings.memoryLimit, 0) : 0;
    settings.processes = m_settings.processes;
    settings.fileBytes = m_settings.fileBytes;
    return settings;
}

Sandbox::Protections ChildEngine::protections() const
{
    return Sandbox::protections(sandboxSettings(QStringList()), Sandbox::probe());
}

QStringList ChildEngine::commonReadable()
{
    static const QStringList common = [] {
        QStringList folders = Sandbox::loadedLibraryFolders();
        folders << LibraryPath::environmentFolders();
#if QT_VERSION_MAJOR >= 6
        folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
        folders << QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
        folders.removeDuplicates();
        return folders;
    }();
    return common;
}

QStringList ChildEngine::pluginReadable(const QString &file)
{
    // Many plug-ins share a folder and a run path (copies, a suite's plug-ins): what those
    // make is worked out once. Only the run path is read of each file, every time, as it
    // may change between two calls.
    struct Folder
    {
        QString origin;
        QStringList searchPaths;
        QStringList readable;
    };
    static QMutex mutex;
    static QHash<QString, Folder> folders;
    const QStringList searchPaths = ElfFile::read(file, ElfFile::Reading::SearchPaths).librarySearchPaths();
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    // A relative name's folder depends on the working folder, which may change.
    const QString key = slash > 0 && file.startsWith(QLatin1Char('/')) ? file.left(slash) : QString();
    const QMutexLocker locker(&mutex);
    const auto found = key.isEmpty() ? folders.constEnd() : folders.constFind(key);
    if (found != folders.constEnd() && found->searchPaths == searchPaths)
        return found->readable;
    Folder folder;
    folder.origin = found != folders.constEnd() ? found->origin : QFileInfo(file).absolutePath();
    folder.searchPaths = searchPaths;
    folder.readable << folder.origin;
    for (const QString &path : LibraryPath::expanded(searchPaths, folder.origin)) {
        // Relative entries are taken from the working folder, which no child relies on.
        if (QDir::isAbsolutePath(path) && !folder.readable.contains(path))
            folder.readable << path;
    }
    if (key.isEmpty())
        return folder.readable;
    // Bounded: a long-lived host that scans ever new folders keeps the latest few.
    if (folders.size() >= 64)
        folders.clear();
    folders.insert(key, folder);
    return folder.readable;
}

QVector<ChildProtocol::Outcome> ChildEngine::run(const QVector<Item> &items, const Schedule &schedule,
                                                 const Settled &settled)
{
    m_started = 0;
    if (items.isEmpty())
        return {};
    Run run(*this, m_settings, items, schedule, settled);
    return run.run(&m_started);
}

void ChildEngine::serve(const MakeApplication &makeApplication, const Handler &handler)
{
    // A fork of a process with threads or an application would copy their state half made.
    if (QCoreApplication::instance() || threadCount() != 1) {
        std::fprintf(stderr, "the fork server must start before any application or thread (%d threads)\n", threadCount());
        std::fflush(stderr);
        _exit(1);
    }
    // Neither the server nor its supervisors are a child's to open in /proc (their memory,
    // their descriptors): what a kernel without Landlock leaves open to the same user.
    prctl(PR_SET_DUMPABLE, 0);
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) {
        std::fprintf(stderr, "the fork server takes its items from its parent's socket, which it was not given\n");
        std::fflush(stderr);
        _exit(1);
    }
    const int socket = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    // Read by the dynamic loader at the start; no plug-in's program is to inherit it.
    unsetenv(bindNowVariable);
    preloadPlatform();
    const pid_t self = getpid();
    // Mapped, not filled: each fork copies only the pages that an item touched.
    void *const mapped = mmap(nullptr, size_t(mostMessageBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "the fork server has no memory for its items\n");
        _exit(1);
    }
    char *const buffer = static_cast<char *>(mapped);
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        int descriptors[3] = {-1, -1, -1};
        bool whole = false;
        const ssize_t size = DescriptorPassing::receive(socket, buffer, size_t(mostMessageBytes), descriptors, 3, &whole);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        if (whole && descriptors[2] >= 0) {
            const pid_t supervisor = fork();
            if (supervisor == 0) {
                close(socket);
                supervise(self, QByteArray::fromRawData(buffer, qsizetype(size)), descriptors, makeApplication, handler);
            }
            if (supervisor < 0)
                writeRecord(descriptors[1], FailedRecord, errno);
        }
        for (int &descriptor : descriptors)
            closeDescriptor(descriptor);
        // No later child finds an earlier item's token in what it inherits.
        std::memset(buffer, 0, size_t(size));
    }
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    _exit(0);
}

} // namespace LumoPluginHost
