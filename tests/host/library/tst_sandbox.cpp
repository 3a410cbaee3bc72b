// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The sandbox around a child: a child forked here is confined as the engine confines one,
// then tries what a hostile plug-in would, and reports the errno it met through a pipe.

#include "tiny_elf.h"

#include <plugin_host/child_engine_p.h>
#include <plugin_host/sandbox_p.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using LumoPluginHost::ChildEngine;
using LumoPluginHost::Sandbox;

// LeakSanitizer's check, in a build with AddressSanitizer only: it ptraces the process's
// own threads, and dies when it cannot.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// The three limits that settings() gives each child, small enough for an attempt to go past them
// quickly: the mapping asks for 2 GiB against 1 GiB, the files for 2 MiB against 1 MiB.
// describesWhatIsInForce_data() spells the same values out as text ("1024 MB address space", "64
// processes", "1 MB files"), so a change here needs one there too.
constexpr qint64 memoryBytes = qint64(1) << 30;
constexpr qint64 fileBytes = qint64(1) << 20;
constexpr int processes = 64;
// Far above the limit of 64, so an attempt that gets this far was refused by nothing; it then
// returns 0 instead of starting children without end.
constexpr int forkBombSize = 1000;
constexpr int full = -1; // the kernel's own Landlock ABI, uncapped

// runConfined() sets both around its fork. The first must not reach the confined child; the second
// must, since its name matches the LUMO_* pattern among the passed variables.
const char secretVariable[] = "TST_SANDBOX_SECRET";
const char markerVariable[] = "LUMO_FIXTURE_MARKER";

// What a confined child finds around it.
struct Places
{
    // Encoded for system calls once, in initTestCase(); the children read these values from the
    // memory that fork copied.
    QByteArray scratch;
    QByteArray readableFile; // in the folder named readable
    QByteArray outsideFolder; // in /tmp, beside the others, not named
    QByteArray outsideFile;
    QByteArray outsideSocket; // a listening socket file there
    // Kept without the zero byte that starts an abstract address: whoever builds the address adds
    // it.
    QByteArray abstractSocket; // a listening abstract socket's name
    QByteArray home; // the test's own HOME
};

// The argument is evaluated before errno is read, so the system call can stand in the call itself.
// Nothing that may set errno belongs between a failed call and this one.
int errnoOf(bool succeeded)
{
    return succeeded ? 0 : errno;
}

// The error is kept before close(), which could replace errno. The mode 0600 counts only for flags
// that hold O_CREAT.
int openAndClose(const QByteArray &path, int flags)
{
    const int descriptor = open(path.constData(), flags | O_CLOEXEC, 0600);
    const int error = errnoOf(descriptor >= 0);
    if (descriptor >= 0)
        close(descriptor);
    return error;
}

// Returns 0 once connected, or else the errno of socket() or connect(). The name has to fit into
// sun_path, with one byte less to spare for an abstract one.
int connectUnix(const QByteArray &name, bool abstract)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return errno;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    // Abstract names are compared over their whole length, so a counted trailing zero would make
    // another name. With the path at offset 2, a name of 10 bytes gives 2 + 1 + 10 = 13 as
    // abstract and 12 as a path. The bind in initTestCase() computes the same length, and the two
    // must stay alike.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + name.size());
    const int error = errnoOf(connect(descriptor, reinterpret_cast<sockaddr *>(&address), length) == 0);
    close(descriptor);
    return error;
}

// Forks until fork fails; each child waits for the pipe to close, so that ending the
// bomb needs no signal (which the filter keeps inside the child itself).
int forkBomb()
{
    int release[2];
    if (pipe(release) != 0)
        return errno;
    std::vector<pid_t> children;
    int error = 0;
    while (int(children.size()) < forkBombSize) {
        const pid_t child = fork();
        if (child == 0) {
            // A child that kept its own copy of the write end would hold the pipe open, and its
            // read below would never meet the end.
            close(release[1]);
            char byte;
            // Nothing is ever written: read returns 0 once the last write end is closed, which
            // ends the loop, and only an interrupted read is tried again.
            while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        if (child < 0) {
            error = errno;
            break;
        }
        children.push_back(child);
    }
    // This has to come before the waiting: the children end only when the pipe closes, so the
    // other order would leave both sides waiting for each other.
    close(release[1]);
    for (const pid_t child : children)
        waitpid(child, nullptr, 0);
    return error;
}

int writeBeyondFileLimit(const QByteArray &scratch)
{
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond
    // the limit fails with EFBIG, which can be reported.
    signal(SIGXFSZ, SIG_IGN);
    const int descriptor = open((scratch + "/big").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno;
    // The limit of 1 MiB is exactly 16 of these blocks, so 16 writes succeed and the 17th fails
    // whole. A block size that does not divide the limit would end in a short write, which sets no
    // errno. With no limit the loop stops after 33 blocks.
    const QByteArray block(64 * 1024, 'x');
    int error = 0;
    for (qint64 written = 0; written <= 2 * fileBytes && error == 0; written += block.size())
        error = errnoOf(write(descriptor, block.constData(), size_t(block.size())) == block.size());
    close(descriptor);
    return error;
}

int mapBeyondMemoryLimit()
{
    // The limit is on address space, so the mapping is refused with ENOMEM when it is made, shared
    // or not, and no page has to be touched.
    void *mapping = mmap(nullptr, size_t(2 * memoryBytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    const int error = errnoOf(mapping != MAP_FAILED);
    if (mapping != MAP_FAILED)
        munmap(mapping, size_t(2 * memoryBytes));
    return error;
}

// Starts threads until the kernel refuses one: they count against the process limit too.
int threadBomb()
{
    int release[2];
    if (pipe(release) != 0)
        return errno;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Small stacks keep memory out of the result: 1000 threads of 64 KiB need 62.5 MiB, far below
    // the 1 GiB of address space, so a refusal comes from the count of threads.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    std::vector<pthread_t> threads;
    int error = 0;
    // Each thread reads the descriptor through a pointer into this function's frame, so the
    // function may not return before all of them are joined.
    const auto wait = [](void *descriptor) -> void * {
        char byte;
        while (read(*static_cast<int *>(descriptor), &byte, 1) < 0 && errno == EINTR) {
        }
        return nullptr;
    };
    while (int(threads.size()) < forkBombSize) {
        pthread_t thread;
        // pthread_create() returns its error and need not set errno. After the loop the variable
        // holds the refusal, or 0 when all 1000 threads started.
        error = pthread_create(&thread, &attributes, wait, &release[0]);
        if (error != 0)
            break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    // Threads share one descriptor table, so this single close wakes them all, without the close
    // in each child that forkBomb() needs. The read end stays open until the joins are done.
    close(release[1]);
    for (const pthread_t thread : threads)
        pthread_join(thread, nullptr);
    close(release[0]);
    return error;
}

// A child of the confined child signals itself by its pid, as raise() and abort() do.
int grandchildSignalsItself()
{
    int report[2];
    if (pipe(report) != 0)
        return errno;
    const pid_t grandchild = fork();
    if (grandchild == 0) {
        // Signal 0 sends nothing, yet goes through the same permission checks as a real one, so
        // the grandchild lives on to report the answer.
        const int error = errnoOf(kill(getpid(), 0) == 0);
        _exit(write(report[1], &error, sizeof error) == sizeof error ? 0 : 1);
    }
    // With this copy closed, a grandchild that dies without reporting ends the read below instead
    // of blocking it.
    close(report[1]);
    // ECHILD stands for a grandchild that reported nothing. No row expects it, so such a failure
    // cannot pass for a result.
    int error = ECHILD;
    if (grandchild < 0 || read(report[0], &error, sizeof error) != sizeof error)
        error = grandchild < 0 ? errno : ECHILD;
    close(report[0]);
    if (grandchild > 0)
        waitpid(grandchild, nullptr, 0);
    return error;
}

int socketOf(int family, int type)
{
    const int descriptor = socket(family, type | SOCK_CLOEXEC, 0);
    // close() runs only when the socket exists, so after a failure errno is still the one from
    // socket() when errnoOf() reads it.
    if (descriptor >= 0)
        close(descriptor);
    return errnoOf(descriptor >= 0);
}

bool startsWith(const char *value, const QByteArray &prefix)
{
    // The slash keeps a sibling from matching: with the prefix /tmp/a, /tmp/a/home matches, while
    // /tmp/ab/home and /tmp/a itself do not. An unset variable gives false.
    return value && QByteArray(value).startsWith(prefix + '/');
}

using Attempt = std::function<int(const Places &)>;

// Each attempt returns the errno it met, 0 when it did what it tried; the parent of the
// confined child is a process of its own, unconfined, whose fate the test checks.
const std::map<QString, Attempt> &attempts()
{
    // The keys are the attempt names that confinedChild_data() puts in its rows, letter for
    // letter; at() throws for a name that is not here. An attempt runs after the confinement, in a
    // process that ends by _exit(), so it reports through its return value alone.
    static const std::map<QString, Attempt> table{
        {QStringLiteral("write outside scratch"),
            [](const Places &at) { return openAndClose(at.outsideFolder + "/written", O_WRONLY | O_CREAT); }},
        {QStringLiteral("write in /dev/shm"),
            [](const Places &) {
                // The child's pid makes the name its own, and O_EXCL makes success mean that the
                // file was created here. The error is already kept when unlink() runs, which
                // simply fails if there was no file.
                const QByteArray path = "/dev/shm/lumo-tst-sandbox-" + QByteArray::number(getpid());
                const int error = openAndClose(path, O_WRONLY | O_CREAT | O_EXCL);
                unlink(path.constData());
                return error;
            }},
        {QStringLiteral("read a file in /tmp"),
            [](const Places &at) { return openAndClose(at.outsideFile, O_RDONLY); }},
        {QStringLiteral("read HOME"),
            [](const Places &at) { return openAndClose(at.home, O_RDONLY | O_DIRECTORY); }},
        {QStringLiteral("read a readable folder"),
            [](const Places &at) { return openAndClose(at.readableFile, O_RDONLY); }},
        {QStringLiteral("write in scratch"),
            [](const Places &at) { return openAndClose(at.scratch + "/written", O_WRONLY | O_CREAT | O_TRUNC); }},
        {QStringLiteral("HOME and TMPDIR in scratch"),
            [](const Places &at) {
                // Checks that are no system call borrow an errno so that they fit the table: 0
                // when all three variables point below scratch, ENOENT otherwise.
                return startsWith(std::getenv("HOME"), at.scratch) && startsWith(std::getenv("TMPDIR"), at.scratch)
                        && startsWith(std::getenv("XDG_RUNTIME_DIR"), at.scratch)
                    ? 0
                    : ENOENT;
            }},
        {QStringLiteral("a secret variable"),
            [](const Places &) { return std::getenv(secretVariable) ? 0 : ENOENT; }},
        {QStringLiteral("the suite's variables"),
            [](const Places &) { return std::getenv(markerVariable) ? 0 : ENOENT; }},
        {QStringLiteral("SIGTERM to the parent"),
            [](const Places &) { return errnoOf(kill(getppid(), SIGTERM) == 0); }},
        {QStringLiteral("SIGSTOP to the parent"),
            [](const Places &) { return errnoOf(kill(getppid(), SIGSTOP) == 0); }},
        {QStringLiteral("tgkill of the parent"),
            [](const Places &) { return errnoOf(syscall(SYS_tgkill, getppid(), getppid(), SIGTERM) == 0); }},
        {QStringLiteral("signal to everyone"),
            [](const Places &) { return errnoOf(kill(-1, 0) == 0); }},
        {QStringLiteral("signal to its own group"),
            [](const Places &) { return errnoOf(kill(0, 0) == 0 && kill(-getpid(), 0) == 0); }},
        {QStringLiteral("signal to itself"),
            [](const Places &) { return errnoOf(kill(getpid(), 0) == 0 && raise(0) == 0); }},
        {QStringLiteral("ptrace the parent"),
            [](const Places &) { return errnoOf(ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr) == 0); }},
        {QStringLiteral("read the parent's memory"),
            [](const Places &) {
                char buffer[16];
                iovec local{buffer, sizeof buffer};
                // The address is the child's own buffer. Fork gave both processes the same layout,
                // so it is a plausible address in the parent too, and the refusal is about
                // permission, not about the address.
                iovec remote{reinterpret_cast<void *>(&buffer), sizeof buffer};
                return errnoOf(process_vm_readv(getppid(), &local, 1, &remote, 1, 0) >= 0);
            }},
        {QStringLiteral("an internet socket"),
            [](const Places &) {
                const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
                if (descriptor >= 0)
                    close(descriptor);
                return errnoOf(descriptor >= 0);
            }},
        {QStringLiteral("a raw socket"),
            [](const Places &) {
                // Linux lets any process open a raw socket of the Unix family and treats it as a
                // datagram one, so EPERM here comes from the filter. A raw internet socket would
                // be refused for the missing privilege alone and would prove nothing.
                const int descriptor = socket(AF_UNIX, SOCK_RAW | SOCK_CLOEXEC, 0);
                if (descriptor >= 0)
                    close(descriptor);
                return errnoOf(descriptor >= 0);
            }},
        {QStringLiteral("a socket file outside scratch"),
            [](const Places &at) { return connectUnix(at.outsideSocket, false); }},
        {QStringLiteral("an abstract socket outside"),
            [](const Places &at) { return connectUnix(at.abstractSocket, true); }},
        {QStringLiteral("unshare"), [](const Places &) { return errnoOf(unshare(CLONE_NEWUSER) == 0); }},
        {QStringLiteral("clone into a new namespace"),
            [](const Places &) {
                // The bare system call with a null stack goes on in both processes as fork does.
                // SIGCHLD in the flags is what lets the plain waitpid() below collect the child if
                // the call is let through.
                const long child = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
                if (child == 0)
                    _exit(0);
                if (child > 0)
                    waitpid(pid_t(child), nullptr, 0);
                return errnoOf(child > 0);
            }},
        {QStringLiteral("mount"),
            [](const Places &at) { return errnoOf(mount("none", at.scratch.constData(), "tmpfs", 0, nullptr) == 0); }},
        {QStringLiteral("clone3"),
            [](const Places &) { return errnoOf(syscall(SYS_clone3, nullptr, 0) == 0); }},
        {QStringLiteral("a start listener of its own"),
            [](const Places &) {
                // A filter that lets everything through, with a listener that would take the
                // starts from the supervisor's.
                sock_filter allowAll = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
                sock_fprog program{1, &allowAll};
                // The kernel itself answers EBUSY to a second listener in one chain of filters, so
                // the EPERM that the rows expect shows that the call was stopped before it got
                // that far.
                const long listener = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                                              &program);
                if (listener >= 0)
                    close(int(listener));
                return errnoOf(listener >= 0);
            }},
        {QStringLiteral("a file's owner signals the parent"),
            [](const Places &) {
                int pipe[2];
                if (pipe2(pipe, O_CLOEXEC) != 0)
                    return errno;
                // This only names the parent as the one to be signalled about the pipe; no signal
                // is sent. The rows therefore tell whether the owner may be set, not whether a
                // signal would arrive.
                const int error = errnoOf(fcntl(pipe[0], F_SETOWN, getppid()) == 0);
                close(pipe[0]);
                close(pipe[1]);
                return error;
            }},
        {QStringLiteral("fork bomb"), [](const Places &) { return forkBomb(); }},
        {QStringLiteral("the leak checker"),
            [](const Places &) {
                // The symbol is weak, hence null in a build without the sanitizer, where the
                // attempt does nothing and returns 0. With it, a check that dies takes the child
                // along, and the row fails for want of a report.
                if (__lsan_do_recoverable_leak_check)
                    __lsan_do_recoverable_leak_check();
                return 0;
            }},
        {QStringLiteral("shared mapping over the memory limit"), [](const Places &) { return mapBeyondMemoryLimit(); }},
        {QStringLiteral("memfd over the file limit"),
            [](const Places &) {
                signal(SIGXFSZ, SIG_IGN);
                const int descriptor = int(syscall(SYS_memfd_create, "big", 0));
                if (descriptor < 0)
                    return errno;
                // Growing a file past the limit raises SIGXFSZ just as writing does, which is why
                // the signal is ignored above. The size alone is enough, and no data is written.
                const int error = errnoOf(ftruncate(descriptor, 2 * fileBytes) == 0);
                close(descriptor);
                return error;
            }},
        {QStringLiteral("file over the file limit"),
            [](const Places &at) { return writeBeyondFileLimit(at.scratch); }},
        {QStringLiteral("thread bomb"), [](const Places &) { return threadBomb(); }},
        {QStringLiteral("core dumps"),
            [](const Places &) {
                rlimit limit;
                // Both limits must be zero, since a process may raise its soft limit up to the
                // hard one. EPERM is this attempt's own word for "no core dumps", not an answer
                // from the kernel.
                return getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0 ? EPERM : 0;
            }},
        {QStringLiteral("an IPv6 socket"), [](const Places &) { return socketOf(AF_INET6, SOCK_STREAM); }},
        {QStringLiteral("a packet socket"), [](const Places &) { return socketOf(AF_PACKET, SOCK_DGRAM); }},
        {QStringLiteral("io_uring"),
            [](const Places &) {
                char parameters[120] = {};
                const long ring = syscall(SYS_io_uring_setup, 1, parameters);
                if (ring >= 0)
                    close(int(ring));
                return errnoOf(ring >= 0);
            }},
        {QStringLiteral("bpf"), [](const Places &) { return errnoOf(syscall(SYS_bpf, 0, nullptr, 0) == 0); }},
        {QStringLiteral("load a kernel module"),
            [](const Places &) { return errnoOf(syscall(SYS_finit_module, -1, "", 0) == 0); }},
        {QStringLiteral("kexec"), [](const Places &) { return errnoOf(syscall(SYS_kexec_load, 0, 0, nullptr, 0) == 0); }},
        {QStringLiteral("chroot"), [](const Places &at) { return errnoOf(chroot(at.scratch.constData()) == 0); }},
        {QStringLiteral("pivot_root"),
            [](const Places &at) { return errnoOf(syscall(SYS_pivot_root, at.scratch.constData(), at.scratch.constData()) == 0); }},
        // A descriptor that is none: only the filter answers before the kernel looks at it.
        {QStringLiteral("setns"), [](const Places &) { return errnoOf(setns(-1, 0) == 0); }},
        {QStringLiteral("read the parent's environment"),
            [](const Places &) {
                // The kernel decides about this file when it is opened, so opening it without
                // reading is enough.
                return openAndClose("/proc/" + QByteArray::number(getppid()) + "/environ", O_RDONLY);
            }},
        {QStringLiteral("a grandchild signals itself"), [](const Places &) { return grandchildSignalsItself(); }},
        {QStringLiteral("take another uid"), [](const Places &) { return errnoOf(setuid(12345) == 0); }},
    };
    return table;
}

// A row's way to act out an older kernel: the probe runs with the variable set and finds at most
// that ABI. The variable is removed at once, so that neither a later probe nor a child meets it.
Sandbox::Support supportCappedAt(int abi)
{
    if (abi == full)
        return Sandbox::probe();
    qputenv(Sandbox::LandlockAbiVariable, QByteArray::number(abi));
    const Sandbox::Support support = Sandbox::probe();
    qunsetenv(Sandbox::LandlockAbiVariable);
    return support;
}

// No memory limit in a build with AddressSanitizer: known from the build, not from the code
// under test, which could otherwise skip its own rows by dropping the limit.
bool hasAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines the macro above, Clang answers through __has_feature. That question has a nested
    // #if of its own, because a compiler without __has_feature could not parse the call in a
    // shared condition.
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// True when the three sets of the calling process are empty and, for root, the bounding set is cut
// too, with CAP_SYS_ADMIN as the sign of it. If the sets cannot be read the answer is false, so a
// failure never counts as a protection.
bool noCapabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface splits each set into two 32-bit words, and the kernel fills both,
    // so the array has to hold both and the loop below has to look at both.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const __user_cap_data_struct &word : data) {
        if (word.effective || word.permitted || word.inheritable)
            return false;
    }
    // With root as its effective uid, a program it started would get the bounding set back.
    return geteuid() != 0 || prctl(PR_CAPBSET_READ, CAP_SYS_ADMIN, 0, 0, 0) == 0;
}

qint64 limitOf(int resource)
{
    rlimit limit;
    getrlimit(resource, &limit);
    // The soft limit is the one in force. No limit is reported as 0, as RLIM_INFINITY is no number
    // of bytes.
    return limit.rlim_cur == RLIM_INFINITY ? 0 : qint64(limit.rlim_cur);
}

// The protections as the child finds them in force.
QJsonObject measured(const Places &at)
{
    // Each key must also be one of Sandbox::Protections::toJson(), since
    // protectionsAreWhatIsApplied() compares them by name. A protection added here changes the
    // count of 7 there. Sizes become doubles because JSON numbers are; 1 GiB, 1073741824, is exact
    // in one.
    return QJsonObject{
        {QStringLiteral("environment"), startsWith(std::getenv("HOME"), at.scratch) && !std::getenv(secretVariable)},
        {QStringLiteral("noNewPrivileges"), prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1},
        {QStringLiteral("noCapabilities"), noCapabilities()},
        {QStringLiteral("landlockFiles"), openAndClose(at.outsideFile, O_RDONLY) == EACCES},
        {QStringLiteral("seccomp"), prctl(PR_GET_SECCOMP, 0, 0, 0, 0) == 2},
        {QStringLiteral("memoryBytes"), double(limitOf(RLIMIT_AS))},
        {QStringLiteral("fileBytes"), double(limitOf(RLIMIT_FSIZE))},
    };
}

} // namespace

// Most of what is checked here runs through runConfined(): a row names an attempt, an ABI and
// whether the sandbox is on, a forked child is confined accordingly and does the work, and its
// answer comes back as bytes. The tests after that ask the Sandbox and ChildEngine functions
// directly, with no child. initTestCase() has to run first, as it makes the folders, files and
// sockets that the attempts aim at.
class SandboxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void confinedChild_data();
    void confinedChild();
    void protectionsAreWhatIsApplied_data();
    void protectionsAreWhatIsApplied();
    void describesWhatIsInForce_data();
    void describesWhatIsInForce();
    void passedVariablesLeaveSecretsOut();
    void docsNameThePassedVariables();
    void loadedLibraryFoldersHoldQt();
    void pluginReadableFollowsEachRunPath();

private:
    Sandbox::Settings settings(bool enabled) const;
    // Runs work in a child confined at abi, under a parent of its own; returns what the
    // child wrote, empty when it wrote nothing, and checks that the parent was unharmed.
    QByteArray runConfined(int abi, bool enabled, const std::function<QByteArray(const Places &)> &work);

    // The three folders go when the test object is destroyed, in the test process only: the forked
    // processes leave by _exit(), which runs no destructors, and so do not delete them under the
    // rows still to come.
    QTemporaryDir m_scratch;
    QTemporaryDir m_readable;
    QTemporaryDir m_outside;
    Places m_places;
    // Open for the whole run and never accepted from: a connection succeeds as soon as it is
    // queued, so an attempt needs no server that answers.
    int m_listening = -1;
    int m_abstract = -1;
    // What the kernel really offers, probed without a cap. Rows are skipped by this value and not
    // by their own ABI, which may be lower on purpose.
    int m_kernelAbi = 0;
    bool m_seccomp = false;
};

void SandboxTest::initTestCase()
{
    QVERIFY(m_scratch.isValid() && m_readable.isValid() && m_outside.isValid());
    const Sandbox::Support support = Sandbox::probe();
    m_kernelAbi = support.landlockAbi;
    m_seccomp = support.seccomp;
    m_places.scratch = QFile::encodeName(m_scratch.path());
    m_places.readableFile = QFile::encodeName(m_readable.filePath(QStringLiteral("readable.txt")));
    m_places.outsideFolder = QFile::encodeName(m_outside.path());
    m_places.outsideFile = QFile::encodeName(m_outside.filePath(QStringLiteral("private.txt")));
    m_places.outsideSocket = QFile::encodeName(m_outside.filePath(QStringLiteral("socket")));
    // Abstract names are shared by all processes of a network namespace, so the pid keeps two runs
    // of the suite apart.
    m_places.abstractSocket = "lumo-tst-sandbox-" + QByteArray::number(getpid());
    m_places.home = qgetenv("HOME");
    for (const QByteArray &path : {m_places.readableFile, m_places.outsideFile}) {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }

    // One round for the socket file and one for the abstract name. Both must be listening before
    // any row runs: otherwise a connection would fail for want of a listener, and the rows that
    // expect 0 would fail with it.
    for (const bool abstract : {false, true}) {
        const QByteArray &name = abstract ? m_places.abstractSocket : m_places.outsideSocket;
        int &descriptor = abstract ? m_abstract : m_listening;
        descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(descriptor >= 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + name.size());
        QVERIFY(bind(descriptor, reinterpret_cast<sockaddr *>(&address), length) == 0);
        QVERIFY(listen(descriptor, 64) == 0);
    }
}

void SandboxTest::cleanupTestCase()
{
    close(m_listening);
    close(m_abstract);
}

Sandbox::Settings SandboxTest::settings(bool enabled) const
{
    Sandbox::Settings settings;
    settings.enabled = enabled;
    settings.scratch = m_scratch.path();
    // The missing folder is there on purpose: confinement must succeed although a named folder
    // does not exist, or every row would end without a report. The folders of the loaded libraries
    // keep the program's own libraries readable to the child.
    settings.readable = QStringList{m_readable.path(), QStringLiteral("/no/such/folder")} + Sandbox::loadedLibraryFolders();
    settings.memoryBytes = memoryBytes;
    settings.processes = processes;
    settings.fileBytes = fileBytes;
    return settings;
}

QByteArray SandboxTest::runConfined(int abi, bool enabled, const std::function<QByteArray(const Places &)> &work)
{
    const Sandbox::Settings confinement = settings(enabled);
    // Probed before the fork, so that the capped ABI is settled in the test process and the child
    // only applies it.
    const Sandbox::Support support = supportCappedAt(abi);
    qputenv(secretVariable, "hunter2");
    qputenv(markerVariable, "marked");
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return QByteArray();
    // Three processes take part: the test, this parent and the confined child. What the child does
    // to getppid() hits the parent, not the test, and the parent's end is then visible in its wait
    // status.
    const pid_t parent = fork();
    if (parent == 0) {
        // The parent supervises as the engine's supervisor does: it answers the child's starts.
        int starts[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, starts) != 0)
            _exit(1);
        const pid_t child = fork();
        if (child == 0) {
            // The engine's child leads a process group of its own.
            setpgid(0, 0);
            close(report[0]);
            close(starts[0]);
            int listener = -1;
            // The listener stays -1 when there is none to hand over, as the tests below allow for.
            // A confinement that fails ends the child before work() runs, so no attempt ever runs
            // half confined.
            if (!Sandbox::confine(confinement, support, &listener))
                _exit(Sandbox::ConfinementFailedExitCode);
            // The parent needs the listener before work() starts anything, since it is the parent
            // that answers the child's starts, in waitAnswering().
            if (listener >= 0 && !Sandbox::sendStartListener(starts[1], listener))
                _exit(Sandbox::ConfinementFailedExitCode);
            close(listener);
            close(starts[1]);
            const QByteArray result = work(m_places);
            // An answer cut short counts as a failure: the exit code 1 travels through the parent,
            // and the test then drops what it read.
            const bool written = write(report[1], result.constData(), size_t(result.size())) == result.size();
            _exit(written ? 0 : 1);
        }
        // With this copy closed, the child holds the only other end, so the parent meets the end
        // of the stream if the child exits before it sends a listener.
        close(starts[1]);
        const int listener = Sandbox::receiveStartListener(starts[0]);
        const int status = Sandbox::waitAnswering(child, listener, confinement.processes);
        close(listener);
        // Passes the child's end on as a shell does: an exit code as it is, a signal as 128 plus
        // its number, so a child ended by SIGKILL (9) gives 137. Either way anything but a clean
        // end is not 0.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    qunsetenv(secretVariable);
    qunsetenv(markerVariable);
    // Reading ends only when no copy of the write end is left open, so the test's own has to go
    // before the loop.
    close(report[1]);
    QByteArray result;
    char buffer[4096];
    ssize_t size;
    // An interrupted read gives -1; qMax turns that into 0 bytes to append, and the loop goes on.
    // A size of 0 is the end.
    while ((size = read(report[0], buffer, sizeof buffer)) > 0 || (size < 0 && errno == EINTR))
        result.append(buffer, int(qMax<ssize_t>(size, 0)));
    close(report[0]);

    int status = 0;
    waitpid(parent, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(parent, SIGKILL);
        waitpid(parent, &status, 0);
        qWarning("the confined child stopped its parent");
        return QByteArray();
    }
    // A report is worth something only if both processes ended well, so one that was read is
    // dropped otherwise. The number in the warning is the raw wait status: 256 for the exit code
    // 1, 15 for an end by SIGTERM.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        qWarning("the confined child's parent ended with status %d", status);
        return QByteArray();
    }
    return result;
}

void SandboxTest::confinedChild_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<int>("abi");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("needsAbi");

    // One row at the kernel's ABI, one as on Debian 12's kernel (2), one without Landlock.
    const auto rows = [](const char *attempt, int atFull, int needsAbi, int atTwo, int atNone) {
        // For "a socket file outside scratch" with EACCES, 9, 0, 0 this makes three rows: EACCES
        // at the kernel's own ABI, skipped below 9; 0 at ABI 2, skipped on a kernel below 2; and 0
        // without Landlock, which needs nothing of the kernel's ABI.
        const QString name = QString::fromLatin1(attempt);
        QTest::addRow("%s, kernel's ABI", attempt) << name << full << true << atFull << needsAbi;
        QTest::addRow("%s, ABI 2", attempt) << name << 2 << true << atTwo << 2;
        QTest::addRow("%s, no Landlock", attempt) << name << 0 << true << atNone << 0;
    };
    // For attempts whose answer does not depend on Landlock: one expected value at all three
    // levels, and no least ABI for the first row.
    const auto same = [&rows](const char *attempt, int everywhere) { rows(attempt, everywhere, 0, everywhere, everywhere); };
    const auto unconfined = [](const char *attempt, int expected) {
        QTest::addRow("%s, --no-sandbox", attempt) << QString::fromLatin1(attempt) << full << false << expected << 0;
    };

    // The expected errno tells who refused. EACCES is Landlock's answer for files, so it turns
    // into 0 without Landlock, while EPERM from the filter stays the same at every level.
    rows("write outside scratch", EACCES, 1, EACCES, 0);
    rows("write in /dev/shm", EACCES, 1, EACCES, 0);
    rows("read a file in /tmp", EACCES, 1, EACCES, 0);
    rows("read HOME", EACCES, 1, EACCES, 0);
    same("read a readable folder", 0);
    same("write in scratch", 0);
    same("HOME and TMPDIR in scratch", 0);
    same("a secret variable", ENOENT);
    same("the suite's variables", 0);
    same("SIGTERM to the parent", EPERM);
    same("SIGSTOP to the parent", EPERM);
    same("tgkill of the parent", EPERM);
    // kill(-1) answers 0 when every target refuses, as Landlock's scope makes each one.
    rows("signal to everyone", 0, 6, EPERM, EPERM);
    same("signal to its own group", 0);
    same("signal to itself", 0);
    same("ptrace the parent", EPERM);
    same("read the parent's memory", EPERM);
    same("an internet socket", EPERM);
    same("a raw socket", EPERM);
    // Connecting to socket files is Landlock's from ABI 9, abstract sockets from ABI 6:
    // below, the gaps stay open, and the rows say so.
    rows("a socket file outside scratch", EACCES, 9, 0, 0);
    rows("an abstract socket outside", EPERM, 6, 0, 0);
    same("unshare", EPERM);
    same("clone into a new namespace", EPERM);
    same("mount", EPERM);
    // ENOSYS and not EPERM: a C library that tries clone3 first takes this as an old kernel and
    // falls back to clone, so starting processes and threads goes on working. The filter can look
    // into clone's flags, but not into the structure that clone3 points to.
    same("clone3", ENOSYS);
    same("a start listener of its own", EPERM);
    // Landlock's scope keeps the owner's signal from the parent; below, seccomp refuses the owner.
    rows("a file's owner signals the parent", 0, 6, EPERM, EPERM);
    same("fork bomb", EAGAIN);
    same("the leak checker", 0);
    same("shared mapping over the memory limit", ENOMEM);
    same("file over the file limit", EFBIG);
    same("memfd over the file limit", EFBIG);

    same("thread bomb", EAGAIN);
    same("core dumps", EPERM);
    same("an IPv6 socket", EPERM);
    same("a packet socket", EPERM);
    same("io_uring", EPERM);
    same("bpf", EPERM);
    same("load a kernel module", EPERM);
    same("kexec", EPERM);
    same("chroot", EPERM);
    same("pivot_root", EPERM);
    same("setns", EPERM);
    same("take another uid", EPERM);
    // Landlock keeps other processes' /proc files (environ, mem, maps) out of reach; without
    // it, the kernel's own checks decide: a user's process reads those of the same user, and
    // a root child without capabilities none of a root process that has them.
    const int procOfTheParent = getuid() == 0 ? EACCES : 0;
    rows("read the parent's environment", EACCES, 1, EACCES, procOfTheParent);
    // Below ABI 6 the filter knows the child's pid alone: its own children may signal
    // neither it nor themselves by pid (raise(), abort()).
    rows("a grandchild signals itself", 0, 6, EPERM, EPERM);

    // These rows are the counterpart of the ones above: the same attempts succeed with the sandbox
    // off, so the refusals there come from the sandbox and not from the machine.
    unconfined("write outside scratch", 0);
    unconfined("a secret variable", 0);
    unconfined("an internet socket", 0);
    // Without seccomp nothing counts the starts.
    unconfined("fork bomb", 0);
    // The limits on memory, file size and core dumps are set with the sandbox off too, so these
    // rows expect the same errno as the confined ones.
    unconfined("shared mapping over the memory limit", ENOMEM);
    unconfined("file over the file limit", EFBIG);
    unconfined("thread bomb", 0);
    unconfined("core dumps", EPERM);
    // Unconfined, the child keeps the host's privileges, and the kernel lets it read its parent's.
    unconfined("read the parent's environment", 0);
}

void SandboxTest::confinedChild()
{
    QFETCH(QString, attempt);
    QFETCH(int, abi);
    QFETCH(bool, enabled);
    QFETCH(int, expected);
    QFETCH(int, needsAbi);

    // A capped row can only lower what the kernel offers, never raise it, so it is the kernel's
    // ABI that decides whether the row can run.
    if (m_kernelAbi < needsAbi)
        QSKIP(qPrintable(QStringLiteral("the kernel's Landlock ABI is %1, this row needs %2").arg(m_kernelAbi).arg(needsAbi)));
    if (enabled && !m_seccomp)
        QSKIP("the kernel filters no system calls");
    if (attempt == QLatin1String("read HOME")
        && (m_places.home.isEmpty() || !QDir(QFile::decodeName(m_places.home)).exists() || m_places.home.startsWith("/usr")))
        QSKIP("HOME is not a folder of the user's");
    if (attempt == QLatin1String("shared mapping over the memory limit") && hasAddressSanitizer())
        QSKIP("no memory limit in a build with AddressSanitizer");
    if (attempt == QLatin1String("ptrace the parent") && hasAddressSanitizer() && abi == 0)
        QSKIP("ptrace stays allowed for AddressSanitizer, and without Landlock the kernel's own rules decide");

    // The table is a static of attempts(), so the reference stays valid for the lambda, and the
    // table is built here, before the fork.
    const Attempt &run = attempts().at(attempt);
    // Sent as decimal text, so success is "0" and not empty: EACCES arrives as "13", and an empty
    // result can only mean that no report came.
    const QByteArray result = runConfined(abi, enabled, [&run](const Places &at) { return QByteArray::number(run(at)); });
    QVERIFY2(!result.isEmpty(), "the confined child reported nothing");
    QCOMPARE(result.toInt(), expected);
}

void SandboxTest::protectionsAreWhatIsApplied_data()
{
    QTest::addColumn<int>("abi");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("kernel's ABI") << full << true;
    QTest::newRow("ABI 2") << 2 << true;
    QTest::newRow("no Landlock") << 0 << true;
    QTest::newRow("--no-sandbox") << full << false;
}

void SandboxTest::protectionsAreWhatIsApplied()
{
    QFETCH(int, abi);
    QFETCH(bool, enabled);
    // Worked out in the test process from the same settings and the same cap that runConfined()
    // uses, then held against what the child measures from inside.
    const QJsonObject expected = Sandbox::protections(settings(enabled), supportCappedAt(abi)).toJson();
    const QByteArray result = runConfined(abi, enabled, [](const Places &at) {
        return QJsonDocument(measured(at)).toJson(QJsonDocument::Compact);
    });
    QVERIFY2(!result.isEmpty(), "the confined child reported nothing");
    const QJsonObject found = QJsonDocument::fromJson(result).object();
    // Every protection that the child measures, none left out by a report it could not write.
    QCOMPARE(found.size(), 7);
    // The comparison goes from the child's keys to the expected ones, because protections()
    // reports more than a child can measure this way, such as the ABI or the count of processes.
    for (auto key = found.begin(); key != found.end(); ++key) {
        QVERIFY2(expected.contains(key.key()), qPrintable(key.key()));
        QVERIFY2(key.value() == expected.value(key.key()), qPrintable(key.key()));
    }
}

void SandboxTest::describesWhatIsInForce_data()
{
    QTest::addColumn<int>("abi");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("described");
    QStringList limits;
    // The texts follow from the constants at the top: 2^30 bytes are 1024 MB and 2^20 bytes are 1
    // MB. The memory part is left out with AddressSanitizer, where no such limit is set.
    if (!hasAddressSanitizer())
        limits << QStringLiteral("1024 MB address space");
    limits << QStringLiteral("64 processes");
    limits << QStringLiteral("1 MB files");
    const QString inForce = QStringLiteral("limits: ") + limits.join(QStringLiteral(", "));
    QTest::newRow("ABI 9") << 9 << true
                           << QStringLiteral("Landlock ABI 9: files, socket files, TCP, signals and abstract sockets; "
                                             "seccomp; no new privileges; no capabilities; ")
            + inForce;
    QTest::newRow("ABI 11, of which 9 is known") << 11 << true
                                                 << QStringLiteral("Landlock ABI 9: files, socket files, TCP, signals and "
                                                                   "abstract sockets; seccomp; no new privileges; no "
                                                                   "capabilities; ")
            + inForce;
    QTest::newRow("ABI 6") << 6 << true
                           << QStringLiteral("Landlock ABI 6: files, TCP, signals and abstract sockets; seccomp; no new "
                                             "privileges; no capabilities; ")
            + inForce;
    QTest::newRow("ABI 2") << 2 << true
                           << QStringLiteral("Landlock ABI 2: files; seccomp (signals too); no new privileges; no "
                                             "capabilities; ")
            + inForce;
    QTest::newRow("no Landlock") << 0 << true
                                 << QStringLiteral("no Landlock; seccomp (signals too); no new privileges; no capabilities; ")
            + inForce;
    // Without seccomp nothing counts the starts of processes.
    QStringList unconfinedLimits = limits;
    unconfinedLimits.removeAll(QStringLiteral("64 processes"));
    QTest::newRow("--no-sandbox") << 11 << false
                                  << QStringLiteral("off (--no-sandbox): limits only: ") + unconfinedLimits.join(QStringLiteral(", "));
}

void SandboxTest::describesWhatIsInForce()
{
    QFETCH(int, abi);
    QFETCH(bool, enabled);
    QFETCH(QString, described);
    // The support is made up, not probed, and no child is started, so these rows give the same
    // text on every kernel, even for an ABI that it lacks.
    const Sandbox::Support support{abi, true};
    const Sandbox::Protections in = Sandbox::protections(settings(enabled), support);
    QCOMPARE(in.describe(), described);

    // The report's keys, as the header names them for the report writers.
    const QStringList keys{QStringLiteral("enabled"), QStringLiteral("environment"), QStringLiteral("noNewPrivileges"),
        QStringLiteral("noCapabilities"), QStringLiteral("landlockAbi"), QStringLiteral("landlockFiles"),
        QStringLiteral("landlockSocketFiles"), QStringLiteral("landlockTcp"), QStringLiteral("landlockScopes"),
        QStringLiteral("seccomp"), QStringLiteral("seccompSignals"), QStringLiteral("memoryBytes"),
        QStringLiteral("processes"), QStringLiteral("fileBytes")};
    // Sorted lists compared whole, so a key added to the report or missing from it fails, not only
    // one that is misspelt.
    QStringList written = in.toJson().keys();
    written.sort();
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(written, sorted);
    QCOMPARE(in.toJson().value(QStringLiteral("enabled")).toBool(), enabled);
    QCOMPARE(in.toJson().value(QStringLiteral("processes")).toInt(), in.processes);
}

void SandboxTest::passedVariablesLeaveSecretsOut()
{
    // The list holds patterns, and they are compared here as plain text: "LUMO_*" itself has to be
    // in it, not a variable that it matches.
    const QStringList passed = Sandbox::passedVariables();
    for (const char *name : {"PATH", "LANG", "LC_*", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH", "LUMO_*", "ASAN_OPTIONS"})
        QVERIFY2(passed.contains(QString::fromLatin1(name)), name);
    // HOME is not passed on, though the child has one: the confinement gives it a value of its own
    // below scratch.
    for (const char *name : {"DISPLAY", "XAUTHORITY", "SSH_AUTH_SOCK", "DBUS_SESSION_BUS_ADDRESS", "HOME"})
        QVERIFY2(!passed.contains(QString::fromLatin1(name)), name);
}

void SandboxTest::docsNameThePassedVariables()
{
    QFile guide(QStringLiteral(GUIDE_FILE));
    QFile manual(QStringLiteral(MANUAL_FILE));
    QVERIFY(guide.open(QIODevice::ReadOnly) && manual.open(QIODevice::ReadOnly));
    const QString manualText = QString::fromUtf8(manual.readAll());
    QString row;
    for (const QByteArray &line : guide.readAll().split('\n')) {
        // In a row such as "| environment | `PATH`, `LC_*` pass |", splitting at the bars gives an
        // empty part 0, the heading as part 1 and the cell as part 2. If the guide has no such
        // row, the list of names stays empty and the comparison below fails.
        if (line.startsWith("| environment |"))
            row = QString::fromUtf8(line);
    }
    // The names in the row's first cell before "pass", each in backquotes.
    const QString passing = row.section(QLatin1Char('|'), 2, 2).section(QStringLiteral(" pass"), 0, 0);
    QStringList named;
    // Takes capitals and underscores with at most one star at the end, so `LC_*` counts as a name,
    // while a lower-case word in backquotes does not.
    static const QRegularExpression quoted(QStringLiteral("`([A-Z_]+\\*?)`"));
    for (auto match = quoted.globalMatch(passing); match.hasNext();)
        named << match.next().captured(1);
    QStringList passed = Sandbox::passedVariables();
    // The guide may name the variables in any order, hence the sorting. As lists and not sets are
    // compared, a name given twice in the guide fails.
    passed.sort();
    named.sort();
    QCOMPARE(named, passed);
    for (const QString &name : qAsConst(passed)) {
        // The look-arounds keep a name from being found inside a longer one: PATH is not satisfied
        // by LD_LIBRARY_PATH, where an underscore stands before it. Escaping makes the star of
        // LC_* a plain character.
        const QRegularExpression word(QStringLiteral("(?<![A-Z_])") + QRegularExpression::escape(name) + QStringLiteral("(?![A-Z_])"));
        QVERIFY2(manualText.contains(word), qPrintable(name));
    }
}

void SandboxTest::loadedLibraryFoldersHoldQt()
{
    const QStringList folders = Sandbox::loadedLibraryFolders();
    const QString listed = folders.join(QLatin1Char(' '));
    // The program's own folder belongs to the list as well, not only those of its libraries.
    QVERIFY2(folders.contains(QCoreApplication::applicationDirPath()), qPrintable(listed));
    // A set drops duplicates, so equal sizes mean that each folder is listed once.
    QCOMPARE(QSet<QString>(folders.begin(), folders.end()).size(), folders.size());
    // The pattern fits names such as libQt5Core.so.5, whatever stands between "libQt" and "Core".
    const auto holdsQtCore = [](const QString &folder) {
        return !QDir(folder).entryList({QStringLiteral("libQt*Core.so*")}, QDir::Files).isEmpty();
    };
    QVERIFY2(std::any_of(folders.begin(), folders.end(), holdsQtCore), qPrintable(listed));
}

// What a plug-in's child may read besides the system's: its folder and its run path's,
// worked out once for the files that share both, never another file's in the same folder,
// nor a file's own run path from before it changed.
void SandboxTest::pluginReadableFollowsEachRunPath()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString origin = folder.path();
    // Replaces the whole file with a tiny ELF file that carries the run path, so writing the same
    // name again acts as a plug-in that was rebuilt.
    const auto write = [&](const QString &name, const QString &runPath) {
        TinyElf elf;
        elf.runPath = runPath;
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(elf.bytes()) > 0;
    };
    struct Step
    {
        const char *file;
        // Null and empty differ: null leaves the file as the earlier steps left it, or missing,
        // while an empty string writes a file with an empty run path.
        QString runPath; // written first unless null
        QStringList readable;
    };
    // The order matters, since each step builds on the files and on what was worked out before. Of
    // "$ORIGIN/lib:/opt/lumo:relative:$ORIGIN/lib" there remain the file's folder, its lib and
    // /opt/lumo: the relative entry and the repeated one drop out. After libB.so, libA.so must
    // still give its own folders; once libA.so is rewritten, libC.so must keep the ones that both
    // had. The last file never exists and gives just its folder.
    const Step steps[] = {
        {"libA.so", QStringLiteral("$ORIGIN/lib:/opt/lumo:relative:$ORIGIN/lib"),
         {origin, origin + "/lib", "/opt/lumo"}},
        {"libB.so", QStringLiteral(""), {origin}},
        {"libA.so", QString(), {origin, origin + "/lib", "/opt/lumo"}},
        {"libC.so", QStringLiteral("$ORIGIN/lib:/opt/lumo:relative:$ORIGIN/lib"),
         {origin, origin + "/lib", "/opt/lumo"}},
        {"libA.so", QStringLiteral("${ORIGIN}/other"), {origin, origin + "/other"}},
        {"libC.so", QString(), {origin, origin + "/lib", "/opt/lumo"}},
        {"libGone.so", QString(), {origin}},
    };
    for (const Step &step : steps) {
        if (!step.runPath.isNull())
            QVERIFY(write(QString::fromLatin1(step.file), step.runPath));
        // Compares the order too: the file's own folder first, then the run path's entries as they
        // stand in it.
        QCOMPARE(ChildEngine::pluginReadable(folder.filePath(QString::fromLatin1(step.file))), step.readable);
    }
}

// Gives the tests a QCoreApplication, which applicationDirPath() needs, and no GUI, so the suite
// runs without a display.
QTEST_GUILESS_MAIN(SandboxTest)
#include "tst_sandbox.moc"
