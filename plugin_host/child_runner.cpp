// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "child_runner_p.h"

#include "logging_p.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_ADDRESS_SANITIZER 1
#endif
#endif

namespace LumoPluginHost {

namespace {

// The group of the child that runs now, for the signal handler; 0 between runs.
std::atomic<int> runningGroup{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
bool adopting = false;

// In the child, between fork and exec: system calls only.
void setUpGroupedChild(pid_t parent, rlim_t memoryLimit)
{
    // The plug-in's kill(0, ...) stays in its own group.
    setpgid(0, 0);
    // The child ends with the host, however the host ends; a host that ended before this
    // took hold is seen in the parent's pid.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (memoryLimit > 0) {
        rlimit limit{};
        getrlimit(RLIMIT_DATA, &limit);
        // Lowering the hard limit too keeps the plug-in from raising it again.
        limit.rlim_max = limit.rlim_max == RLIM_INFINITY ? memoryLimit : qMin(limit.rlim_max, memoryLimit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_DATA, &limit);
    }
}

class GroupedProcess final : public QProcess
{
public:
#if QT_VERSION_MAJOR < 6
    explicit GroupedProcess(rlim_t memoryLimit)
        : m_parent(getpid())
        , m_memoryLimit(memoryLimit)
    {
    }

protected:
    void setupChildProcess() override { setUpGroupedChild(m_parent, m_memoryLimit); }

private:
    pid_t m_parent;
    rlim_t m_memoryLimit;
#else
    explicit GroupedProcess(rlim_t memoryLimit)
    {
        setChildProcessModifier([parent = getpid(), memoryLimit] { setUpGroupedChild(parent, memoryLimit); });
    }
#endif
};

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

void endBySignal(int number)
{
    const int group = runningGroup.load();
    if (group > 0)
        ::kill(-group, SIGKILL);
    ChildRunner::killChildren();
    // Then ends as the signal would have ended the process without the handler.
    signal(number, SIG_DFL);
    raise(number);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, number);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
}

bool isStepName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

bool isBase64(const QByteArray &text)
{
    if (text.size() % 4 != 0)
        return false;
    int padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (!alphabet || padding > 0)
            return false;
    }
    return padding <= 2;
}

// Appends what fits under limit (and one byte more, for the reader to see it was passed).
bool appendBounded(QByteArray &buffer, const QByteArray &chunk, int limit)
{
    if (buffer.size() > limit)
        return false;
    buffer += chunk.left(limit + 1 - buffer.size());
    return buffer.size() <= limit;
}

} // namespace

const char ChildRunner::TokenVariable[] = "LUMO_HOST_REPORT_TOKEN";

void ChildRunner::killChildren()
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

void ChildRunner::adoptDescendants()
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

bool ChildRunner::adoptsDescendants()
{
    return adopting;
}

void ChildRunner::setUpChild(int parent, qint64 memoryLimit)
{
    setUpGroupedChild(pid_t(parent), rlim_t(qMax<qint64>(memoryLimit, 0)));
}

bool ChildRunner::canLimitMemory()
{
#ifdef LUMO_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

ChildRunner::ChildRunner(QString program, QStringList arguments, int timeoutMs)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_timeoutMs(timeoutMs)
{
}

void ChildRunner::setKeepErrors(bool keep)
{
    m_keepErrors = keep;
}

void ChildRunner::setMemoryLimit(qint64 bytes)
{
    m_memoryLimit = canLimitMemory() ? qMax<qint64>(bytes, 0) : 0;
}

QByteArray ChildRunner::newToken()
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    return QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
}

ChildRunner::Outcome ChildRunner::run() const
{
    const QByteArray token = newToken();
    GroupedProcess child{rlim_t(m_memoryLimit)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(TokenVariable), QString::fromLatin1(token));
    child.setProcessEnvironment(environment);
    child.setProgram(m_program);
    child.setArguments(m_arguments);
    if (!m_keepErrors)
        child.setStandardErrorFile(QProcess::nullDevice());

    QByteArray protocol;
    QByteArray errors;
    bool errorsCut = false;
    bool timedOut = false;
    // The group goes whole: the child, and whatever the plug-in forked. Its number is the
    // child's, which QProcess forgets once the child is gone.
    qint64 group = 0;
    auto stopGroup = [&group] {
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
    };
    // Read as it comes, so that a child that floods its output never fills our memory.
    auto readProtocol = [&] {
        if (!appendBounded(protocol, child.readAllStandardOutput(), MaxProtocolBytes))
            stopGroup();
    };
    auto readErrors = [&] {
        const QByteArray chunk = child.readAllStandardError();
        if (!errorsCut && !appendBounded(errors, chunk, MaxKeptErrorBytes)) {
            errors.truncate(MaxKeptErrorBytes);
            errors += "\n(the rest left out)\n";
            errorsCut = true;
        }
    };

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, readProtocol);
    QObject::connect(&child, &QProcess::readyReadStandardError, &loop, readErrors);
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stopGroup();
        child.kill();
    });

    child.start();
    if (!child.waitForStarted()) {
        Outcome outcome;
        outcome.problem = child.errorString();
        return outcome;
    }
    group = child.processId();
    runningGroup.store(int(group));
    deadline.start(m_timeoutMs);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    deadline.stop();
    stopGroup(); // what the plug-in left running
    if (child.state() != QProcess::NotRunning)
        child.waitForFinished(-1);
    runningGroup.store(0);
    // Once the child is collected, every child of this process is something that the
    // plug-in started outside its group, which came back here when its parent ended.
    if (adopting)
        killChildren();
    readProtocol();
    if (m_keepErrors)
        readErrors();

    Ending ending;
    if (timedOut) {
        ending.how = Ending::How::Timeout;
    } else {
        ending.how = child.exitStatus() == QProcess::CrashExit ? Ending::How::Signal : Ending::How::Exit;
        ending.code = child.exitCode();
    }
    Outcome outcome = decide(token, protocol, ending);
    outcome.errors = errors;
    return outcome;
}

ChildRunner::Outcome ChildRunner::decide(const QByteArray &token, const QByteArray &protocol, const Ending &ending)
{
    Outcome outcome;
    QString fault;
    bool resultSeen = false;
    bool outOfMemory = false;
    QByteArray encoded;
    const QByteArray signature = token + ' ';
    const qsizetype readable = qMin<qsizetype>(protocol.size(), MaxProtocolBytes);
    for (qsizetype at = 0; at < readable;) {
        const qsizetype end = protocol.indexOf('\n', at);
        if (end < 0 || end >= readable) {
            fault = end < 0 && readable - at > MaxLineBytes ? QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes)
                                                            : QStringLiteral("an unfinished line");
            break;
        }
        const QByteArray line = protocol.mid(at, end - at);
        at = end + 1;
        if (line.size() > MaxLineBytes) {
            fault = QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes);
            break;
        }
        // A line that the child did not write: the plug-in does not know the token.
        if (token.isEmpty() || !line.startsWith(signature)) {
            fault = QStringLiteral("a line without the token");
            break;
        }
        const QByteArray body = line.mid(signature.size());
        // The child's last word, in whatever step, the unloading after the result too.
        if (body == "oom") {
            outOfMemory = true;
            break;
        }
        if (resultSeen) {
            fault = body.startsWith("result ") ? QStringLiteral("a second result") : QStringLiteral("a line after the result");
            break;
        }
        if (body.startsWith("step ") && isStepName(body.mid(5))) {
            outcome.step = QString::fromLatin1(body.mid(5));
        } else if (body.startsWith("result ") && isBase64(body.mid(7))) {
            resultSeen = true;
            encoded = body.mid(7);
            // What the child does after its result is the work of unloading and exiting.
            outcome.step = QStringLiteral("unload");
        } else {
            fault = QStringLiteral("a malformed line");
            break;
        }
    }

    if (protocol.size() > MaxProtocolBytes) {
        outcome.kind = Kind::BadOutput;
        outcome.problem = QStringLiteral("more than %1 bytes of output").arg(MaxProtocolBytes);
    } else if (outOfMemory) {
        outcome.kind = Kind::OutOfMemory;
    } else if (ending.how == Ending::How::Timeout) {
        outcome.kind = Kind::TimedOut;
    } else if (ending.how == Ending::How::Signal) {
        outcome.kind = Kind::Crashed;
        outcome.signal = ending.code;
        outcome.signalName = signalName(ending.code);
    } else if (!fault.isEmpty()) {
        outcome.kind = Kind::BadOutput;
        outcome.problem = fault;
    } else if (!resultSeen || ending.code != 0) {
        outcome.kind = Kind::Exited;
        outcome.exitCode = ending.code;
    } else {
        outcome.kind = Kind::Finished;
        outcome.result = QByteArray::fromBase64(encoded);
    }
    qCDebug(lcPluginHost, "child ended: kind %d, step %s", int(outcome.kind), qPrintable(outcome.step));
    return outcome;
}

QString ChildRunner::signalName(int number)
{
    const char *abbreviation = sigabbrev_np(number);
    const char *description = strsignal(number);
    const QString name = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                                      : QStringLiteral("signal %1").arg(number);
    return description ? QStringLiteral("%1 (%2)").arg(name, QString::fromLocal8Bit(description)) : name;
}

} // namespace LumoPluginHost
