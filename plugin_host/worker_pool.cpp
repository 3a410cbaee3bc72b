// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "worker_pool_p.h"

#include "logging_p.h"

#include <QFile>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace LumoPluginHost {

namespace {

using Clock = std::chrono::steady_clock;

// Without a process descriptor to wait on, how often the workers' ends are looked for.
constexpr int exitPollMs = 2;

struct Worker
{
    pid_t pid = -1;
    int commands = -1; // our end of the items' socket
    int protocol = -1; // what the worker reports
    int errors = -1;   // its standard error, when kept
    int process = -1;  // a descriptor that polls readable once the worker ended, if any
    QByteArray token;
    QByteArray stream;         // what was read since the last result: the current item's protocol
    qsizetype scanned = 0;     // where the line that is not yet whole begins in stream
    qsizetype searched = 0;    // how much of stream was searched for the end of that line
    QByteArray firstProtocol;  // the first item's protocol, its result line last
    QByteArray errorText;
    bool errorsCut = false;
    QVector<int> done; // items whose results it gave, in order
    int current = -1;  // the item it works on, or -1
    int sent = 0;      // items sent to it
    bool alone = false;
    bool closed = false;
    bool timedOut = false;
    bool overflow = false;
    bool spoiled = false; // a report that was not sound: nothing more is read as results
    bool ended = false;
    int status = 0;
    Clock::time_point deadline;
};

struct Command
{
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;

    void add(const QByteArray &text)
    {
        storage.push_back(text);
    }
    char **finish()
    {
        pointers.clear();
        for (QByteArray &text : storage)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

bool appendBounded(QByteArray &buffer, const char *bytes, qsizetype size, qsizetype limit)
{
    if (buffer.size() > limit)
        return false;
    buffer.append(bytes, qMin(size, limit + 1 - buffer.size()));
    return buffer.size() <= limit;
}

class Run
{
public:
    Run(const WorkerPool::Settings &settings, const QVector<QByteArray> &items, int *started, int *alone)
        : m_settings(settings)
        , m_items(items)
        , m_outcomes(items.size())
        , m_final(items.size(), false)
        , m_started(started)
        , m_aloneCount(alone)
    {
        for (int index = 0; index < items.size(); ++index)
            m_queue.push_back(index);
        m_argv.add(QFile::encodeName(settings.program));
        for (const QString &argument : settings.arguments)
            m_argv.add(QFile::encodeName(argument));
        const QByteArray tokenPrefix = QByteArray(ChildRunner::TokenVariable) + '=';
        for (char **variable = environ; *variable; ++variable) {
            if (!QByteArray(*variable).startsWith(tokenPrefix))
                m_environment.push_back(*variable);
        }
    }

    QVector<ChildRunner::Outcome> run()
    {
        while (true) {
            fill();
            if (m_workers.empty())
                break;
            wait();
            for (size_t index = 0; index < m_workers.size();) {
                if (m_workers[index].ended) {
                    finish(m_workers[index]);
                    m_workers.erase(m_workers.begin() + qsizetype(index));
                } else {
                    ++index;
                }
            }
        }
        // Once the workers are collected, every child left is something that a plug-in
        // started outside its group, which came back here when its parent ended.
        if (ChildRunner::adoptsDescendants())
            ChildRunner::killChildren();
        return m_outcomes;
    }

private:
    // Starts workers while there is room and work: an item to run alone first. Beyond the
    // first few, a worker that takes items from the queue starts only while the items
    // waiting are more than those started already can take soon: a worker's start costs
    // as much as some items, and many workers for a few items each are slower than fewer.
    void fill()
    {
        while (int(m_workers.size()) < qMax(1, m_settings.workers) && (!m_aloneQueue.empty() || !m_queue.empty())) {
            const bool alone = !m_aloneQueue.empty();
            const int taking = takingFromQueue();
            if (!alone && m_settings.itemsPerWorker > 1 && taking >= m_settings.firstWorkers
                && qsizetype(m_queue.size()) <= qsizetype(m_settings.itemsPerStart) * taking)
                break;
            std::deque<int> &from = alone ? m_aloneQueue : m_queue;
            const int item = from.front();
            from.pop_front();
            Worker worker;
            worker.alone = alone || m_settings.itemsPerWorker <= 1;
            QString problem;
            if (!start(worker, item, &problem)) {
                ChildRunner::Outcome outcome;
                outcome.problem = problem;
                settle(item, outcome);
                continue;
            }
            m_workers.push_back(std::move(worker));
            send(m_workers.back(), item, !m_settings.firstItemOption.isEmpty());
        }
    }

    // The workers that will take more items from the queue.
    int takingFromQueue() const
    {
        int taking = 0;
        for (const Worker &worker : m_workers)
            taking += !worker.alone && !worker.closed ? 1 : 0;
        return taking;
    }

    bool start(Worker &worker, int item, QString *problem)
    {
        worker.token = ChildRunner::newToken();
        Command argumentList = m_argv;
        if (!m_settings.firstItemOption.isEmpty()) {
            argumentList.add(QFile::encodeName(m_settings.firstItemOption));
            argumentList.add(m_items.at(item));
        }
        Command environment;
        for (const char *variable : m_environment)
            environment.add(variable);
        environment.add(QByteArray(ChildRunner::TokenVariable) + '=' + worker.token);
        char **envp = environment.finish();
        char **argv = argumentList.finish();

        int commands[2] = {-1, -1};
        int protocol[2] = {-1, -1};
        int errors[2] = {-1, -1};
        int status[2] = {-1, -1};
        bool made = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) == 0;
        made = made && pipe2(protocol, O_CLOEXEC) == 0 && pipe2(status, O_CLOEXEC) == 0;
        if (made && m_settings.keepErrors)
            made = pipe2(errors, O_CLOEXEC) == 0;
        else if (made)
            made = (errors[1] = open("/dev/null", O_WRONLY | O_CLOEXEC)) >= 0;
        const int failure = errno;
        auto closeAll = [&] {
            for (int *pair : {commands, protocol, errors, status}) {
                closeDescriptor(pair[0]);
                closeDescriptor(pair[1]);
            }
        };
        if (!made) {
            closeAll();
            *problem = QString::fromLocal8Bit(std::strerror(failure));
            return false;
        }

        const pid_t parent = getpid();
        const qint64 memoryLimit = ChildRunner::canLimitMemory() ? m_settings.memoryLimit : 0;
        const pid_t pid = fork();
        if (pid == 0) {
            // Above the standard numbers first, so that none is overwritten by the next.
            const int input = fcntl(commands[1], F_DUPFD, 3);
            const int output = fcntl(protocol[1], F_DUPFD, 3);
            const int error = fcntl(errors[1], F_DUPFD, 3);
            dup2(input, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(error, STDERR_FILENO);
            close(input);
            close(output);
            close(error);
            ChildRunner::setUpChild(parent, memoryLimit);
            // As QProcess leaves its children: the default for SIGPIPE, whatever ours is.
            signal(SIGPIPE, SIG_DFL);
            execve(argv[0], argv, envp);
            const int execError = errno;
            (void)!write(status[1], &execError, sizeof execError);
            _exit(127);
        }
        const int forkError = errno;
        closeDescriptor(commands[1]);
        closeDescriptor(protocol[1]);
        closeDescriptor(errors[1]);
        closeDescriptor(status[1]);
        if (pid < 0) {
            closeAll();
            *problem = QString::fromLocal8Bit(std::strerror(forkError));
            return false;
        }
        // As the child does: whichever runs first, the group exists before anyone signals it.
        setpgid(pid, pid);
        int execError = 0;
        ssize_t got;
        do {
            got = read(status[0], &execError, sizeof execError);
        } while (got < 0 && errno == EINTR);
        closeDescriptor(status[0]);
        if (got == sizeof execError) {
            waitpid(pid, nullptr, 0);
            closeAll();
            *problem = QStringLiteral("%1: %2").arg(m_settings.program, QString::fromLocal8Bit(std::strerror(execError)));
            return false;
        }
        ++*m_started;
        worker.pid = pid;
        worker.commands = commands[0];
        worker.protocol = protocol[0];
        worker.errors = errors[0];
        fcntl(worker.protocol, F_SETFL, O_NONBLOCK);
        if (worker.errors >= 0)
            fcntl(worker.errors, F_SETFL, O_NONBLOCK);
#ifdef SYS_pidfd_open
        worker.process = int(syscall(SYS_pidfd_open, pid, 0));
#endif
        qCDebug(lcPluginHost, "worker %d started%s", int(pid), worker.alone ? " for one item" : "");
        return true;
    }

    // Hands the worker item (already on its command line when given).
    void send(Worker &worker, int item, bool given = false)
    {
        worker.current = item;
        ++worker.sent;
        worker.deadline = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
        const QByteArray line = given ? QByteArray() : m_items.at(item).toBase64() + '\n';
        for (qsizetype at = 0; at < line.size();) {
            const ssize_t written = ::send(worker.commands, line.constData() + at, size_t(line.size() - at), MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break; // the worker is gone: its end says how
            at += written;
        }
        if (worker.alone)
            closeCommands(worker, false);
    }

    // No more items for the worker: it exits. Its time to do so runs from now, except for a
    // worker of one item, whose item and exit share one limit as in a child of its own.
    void closeCommands(Worker &worker, bool restartClock)
    {
        if (worker.closed)
            return;
        worker.closed = true;
        // Only our sending side: the worker reads its end, and a plug-in that writes into
        // the socket must not die of SIGPIPE for what the host did. Closed once reaped.
        shutdown(worker.commands, SHUT_WR);
        if (restartClock)
            worker.deadline = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
    }

    void stop(Worker &worker)
    {
        if (worker.pid > 0 && !worker.ended) {
            ::kill(-worker.pid, SIGKILL);
            ::kill(worker.pid, SIGKILL);
        }
    }

    // The worker is done with its item: the next one, or its end.
    void next(Worker &worker)
    {
        if (!worker.alone && worker.sent < m_settings.itemsPerWorker && !m_queue.empty()) {
            const int item = m_queue.front();
            m_queue.pop_front();
            send(worker, item);
            return;
        }
        closeCommands(worker, worker.sent > 1);
    }

    void readProtocol(Worker &worker)
    {
        char chunk[65536];
        while (worker.protocol >= 0) {
            const ssize_t size = read(worker.protocol, chunk, sizeof chunk);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0)
                return; // nothing more for now
            if (size == 0) {
                closeDescriptor(worker.protocol);
                return;
            }
            if (worker.overflow)
                continue;
            if (!appendBounded(worker.stream, chunk, size, ChildRunner::MaxProtocolBytes)) {
                // As ChildRunner does: too much is the worker's end.
                worker.overflow = true;
                stop(worker);
                continue;
            }
            scanLines(worker);
        }
    }

    // Finds the result lines of the current item in what was read.
    void scanLines(Worker &worker)
    {
        const QByteArray result = worker.token + " result ";
        while (worker.current >= 0 && !worker.spoiled) {
            // Each byte looked at once, however small the pieces in which a line comes.
            const qsizetype end = worker.stream.indexOf('\n', qMax(worker.scanned, worker.searched));
            if (end < 0) {
                worker.searched = worker.stream.size();
                return;
            }
            const qsizetype start = worker.scanned;
            worker.scanned = end + 1;
            // Anywhere in the line: a plug-in's bytes before it spoil the report, but it is
            // still the worker's last word on the item.
            if (!QByteArray::fromRawData(worker.stream.constData() + start, end - start).contains(result))
                continue;
            const QByteArray protocol = worker.stream.left(end + 1);
            worker.stream.remove(0, end + 1);
            worker.scanned = 0;
            worker.searched = 0;
            const int item = worker.current;
            ChildRunner::Outcome outcome = ChildRunner::decide(worker.token, protocol, {});
            outcome.errors = takeErrors(worker);
            if (worker.sent == 1)
                worker.firstProtocol = protocol;
            if (outcome.kind != ChildRunner::Kind::Finished) {
                worker.spoiled = true;
                // A spoiled report: the first item's verdict waits for the worker's end, as a
                // child of its own would be judged; any other is run again alone.
                if (worker.sent == 1)
                    closeCommands(worker, false);
                else
                    stop(worker);
                return;
            }
            m_outcomes[item] = outcome;
            worker.done << item;
            worker.current = -1;
            next(worker);
        }
    }

    QByteArray takeErrors(Worker &worker)
    {
        readErrors(worker);
        QByteArray errors;
        errors.swap(worker.errorText);
        worker.errorsCut = false;
        return errors;
    }

    void readErrors(Worker &worker)
    {
        char chunk[16384];
        while (worker.errors >= 0) {
            const ssize_t size = read(worker.errors, chunk, sizeof chunk);
            if (size < 0 && errno == EINTR)
                continue;
            if (size < 0)
                return;
            if (size == 0) {
                closeDescriptor(worker.errors);
                return;
            }
            if (!worker.errorsCut && !appendBounded(worker.errorText, chunk, size, ChildRunner::MaxKeptErrorBytes)) {
                worker.errorText.truncate(ChildRunner::MaxKeptErrorBytes);
                worker.errorText += "\n(the rest left out)\n";
                worker.errorsCut = true;
            }
        }
    }

    // Collects the worker once it ended; first what the plug-in left running in its group,
    // while the group's number is still the worker's.
    void reap(Worker &worker)
    {
        if (worker.ended)
            return;
        siginfo_t info{};
        int found;
        do {
            found = waitid(P_PID, id_t(worker.pid), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (found < 0 && errno == EINTR);
        if (found == 0 && info.si_pid != worker.pid)
            return; // still running
        ::kill(-worker.pid, SIGKILL);
        int status = 0;
        pid_t reaped;
        do {
            reaped = waitpid(worker.pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        worker.ended = true;
        worker.status = status;
        readProtocol(worker);
        readErrors(worker);
        closeDescriptor(worker.protocol);
        closeDescriptor(worker.errors);
        closeDescriptor(worker.process);
        closeDescriptor(worker.commands);
    }

    void wait()
    {
        std::vector<pollfd> descriptors;
        const Clock::time_point now = Clock::now();
        Clock::time_point soonest = Clock::time_point::max();
        bool pollExits = false;
        for (Worker &worker : m_workers) {
            if (worker.deadline <= now && !worker.timedOut) {
                worker.timedOut = true;
                stop(worker);
            }
            if (!worker.timedOut)
                soonest = qMin(soonest, worker.deadline);
            if (worker.protocol >= 0)
                descriptors.push_back({worker.protocol, POLLIN, 0});
            if (worker.errors >= 0)
                descriptors.push_back({worker.errors, POLLIN, 0});
            if (worker.process >= 0)
                descriptors.push_back({worker.process, POLLIN, 0});
            else
                pollExits = true;
        }
        int timeout = -1;
        if (soonest != Clock::time_point::max()) {
            const qint64 left = qint64(std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count()) + 1;
            timeout = int(qBound<qint64>(0, left, qint64(1) << 30));
        }
        if (pollExits)
            timeout = timeout < 0 ? exitPollMs : qMin(timeout, exitPollMs);
        if (poll(descriptors.data(), nfds_t(descriptors.size()), timeout) < 0 && errno != EINTR)
            qCWarning(lcPluginHost, "poll: %s", std::strerror(errno));
        for (Worker &worker : m_workers) {
            readProtocol(worker);
            readErrors(worker);
            reap(worker);
        }
    }

    void settle(int item, const ChildRunner::Outcome &outcome)
    {
        m_outcomes[item] = outcome;
        m_final[item] = true;
    }

    void runAlone(int item)
    {
        ++*m_aloneCount;
        qCDebug(lcPluginHost, "item %d failed after others in its worker: run again alone", item);
        m_aloneQueue.push_back(item);
    }

    // The worker ended: the verdicts it gave count, or its items are run again.
    void finish(Worker &worker)
    {
        ChildRunner::Ending ending;
        if (worker.timedOut) {
            ending.how = ChildRunner::Ending::How::Timeout;
        } else if (WIFSIGNALED(worker.status)) {
            ending.how = ChildRunner::Ending::How::Signal;
            ending.code = WTERMSIG(worker.status);
        } else {
            ending.code = WIFEXITED(worker.status) ? WEXITSTATUS(worker.status) : 0;
        }
        // The protocol of a worker that was stopped for too much is over the bound, as
        // ChildRunner's would be.
        QByteArray rest = worker.stream;
        if (worker.overflow)
            rest.append(ChildRunner::MaxProtocolBytes + 1 - rest.size(), '\n');
        qCDebug(lcPluginHost, "worker %d ended after %d items", int(worker.pid), worker.sent);

        if (worker.sent == 1) {
            // Nothing else ran in it: judged as a child of its own.
            const int item = worker.current >= 0 ? worker.current : worker.done.first();
            ChildRunner::Outcome outcome = ChildRunner::decide(worker.token, worker.firstProtocol + rest, ending);
            outcome.errors = m_outcomes[item].errors + worker.errorText;
            settle(item, outcome);
            return;
        }
        if (worker.current >= 0) {
            runAlone(worker.current);
            // Their process's end was not seen.
            for (auto item = worker.done.crbegin(); item != worker.done.crend(); ++item)
                m_queue.push_front(*item);
            return;
        }
        const bool sound = ending.how == ChildRunner::Ending::How::Exit && ending.code == 0 && rest.isEmpty();
        for (const int item : qAsConst(worker.done)) {
            if (sound)
                m_final[item] = true;
            else
                runAlone(item);
        }
    }

    const WorkerPool::Settings &m_settings;
    const QVector<QByteArray> &m_items;
    QVector<ChildRunner::Outcome> m_outcomes;
    QVector<bool> m_final;
    std::deque<int> m_queue;
    std::deque<int> m_aloneQueue;
    std::vector<Worker> m_workers;
    Command m_argv;
    std::vector<const char *> m_environment;
    int *m_started;
    int *m_aloneCount;
};

} // namespace

WorkerPool::WorkerPool(Settings settings)
    : m_settings(std::move(settings))
{
}

QVector<ChildRunner::Outcome> WorkerPool::run(const QVector<QByteArray> &items)
{
    m_started = 0;
    m_alone = 0;
    Run run(m_settings, items, &m_started, &m_alone);
    return run.run();
}

int WorkerPool::usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return qMax(1, CPU_COUNT(&cores));
}

} // namespace LumoPluginHost
