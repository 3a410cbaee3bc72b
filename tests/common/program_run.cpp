// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "program_run.h"

#include "as_nobody.h"
#include "session_process.h"

#include <QFile>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

// How often a run looks whether the program is stopped, unless its watch asks more often.
constexpr int lookIntervalMs = 100;

// True when process pid is stopped (by SIGSTOP, say), from the state in its stat line.
bool stopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces and parentheses, so the state is found from
    // the last one: in "7 (a) b) T 1" that is at index 7, and the state at 9. A stat file that
    // reads empty gives -1, which counts as not stopped.
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd > 0 && line.mid(nameEnd + 2, 1) == "T";
}

} // namespace

ProgramRun::ProgramRun(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_process(std::make_unique<SessionProcess>())
{
}

ProgramRun ProgramRun::host(QStringList arguments)
{
    return ProgramRun(hostProgram(), std::move(arguments));
}

QString ProgramRun::hostProgram()
{
    return QStringLiteral(LUMO_HOST);
}

ProgramRun::ProgramRun(ProgramRun &&other) noexcept = default;
ProgramRun &ProgramRun::operator=(ProgramRun &&other) noexcept = default;

ProgramRun::~ProgramRun()
{
    // A moved-from run has no process left; a program still running would otherwise outlive the
    // run, with what it started.
    if (m_process && m_process->state() != QProcess::NotRunning)
        endSession();
}

ProgramRun &ProgramRun::asNobody(bool nobody)
{
    m_asNobody = nobody;
    return *this;
}

ProgramRun &ProgramRun::environment(const QProcessEnvironment &environment)
{
    m_environment = environment;
    return *this;
}

ProgramRun &ProgramRun::set(const QString &name, const QString &value)
{
    m_variables.emplace_back(name, value);
    return *this;
}

ProgramRun &ProgramRun::unset(const QString &name)
{
    m_variables.emplace_back(name, std::nullopt);
    return *this;
}

ProgramRun &ProgramRun::variables(const QStringList &variables)
{
    for (const QString &variable : variables) {
        const QString name = variable.section(QLatin1Char('='), 0, 0);
        const QString value = variable.section(QLatin1Char('='), 1);
        // "A=b=c" sets A to "b=c"; "A=" and a bare "A" both remove A, so an empty value has to go
        // through set().
        if (value.isEmpty())
            unset(name);
        else
            set(name, value);
    }
    return *this;
}

ProgramRun &ProgramRun::outputFile(const QString &file)
{
    m_outputFile = file;
    return *this;
}

ProgramRun &ProgramRun::outputTo(QProcess *reader)
{
    m_process->setStandardOutputProcess(reader);
    return *this;
}

ProgramRun &ProgramRun::input(const QByteArray &bytes)
{
    m_input = bytes;
    return *this;
}

ProgramRun &ProgramRun::timeLimit(int milliseconds)
{
    m_timeLimitMs = milliseconds;
    return *this;
}

// keepGoing is asked between waits, with the program's pid; when it returns false, finish() kills
// the session and marks the result cutShort.
ProgramRun &ProgramRun::watch(int intervalMs, std::function<bool(pid_t)> keepGoing)
{
    m_watchIntervalMs = intervalMs;
    m_keepGoing = std::move(keepGoing);
    return *this;
}

ProgramRun::Result ProgramRun::run()
{
    start();
    return finish();
}

QProcessEnvironment ProgramRun::startEnvironment(QString *program, QStringList *arguments)
{
    QProcessEnvironment environment = m_environment.value_or(QProcessEnvironment::systemEnvironment());
    // Only root can switch to nobody; for others the program runs as the current user.
    if (m_asNobody && getuid() == 0) {
        AsNobody::command(program, arguments);
        environment = AsNobody::environment(environment);
    }
    // Applied last and in call order, so that set() and unset() win over the base environment and
    // nobody's runtime folder, and a later change over an earlier one.
    for (const auto &variable : m_variables) {
        if (variable.second)
            environment.insert(variable.first, *variable.second);
        else
            environment.remove(variable.first);
    }
    return environment;
}

bool ProgramRun::start()
{
    QString program = m_program;
    QStringList arguments = m_arguments;
    m_process->setProcessEnvironment(startEnvironment(&program, &arguments));
    if (!m_outputFile.isEmpty())
        m_process->setStandardOutputFile(m_outputFile);
    // Starting up counts against the time limit.
    m_clock.start();
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(m_timeLimitMs))
        return false;
    // Even an empty input closes the channel, so that the program reads end of file.
    if (m_input) {
        m_process->write(*m_input);
        m_process->closeWriteChannel();
    }
    return true;
}

pid_t ProgramRun::pid() const
{
    return m_process ? pid_t(m_process->processId()) : 0;
}

ProgramRun::Result ProgramRun::finish()
{
    Result result;
    if (!m_clock.isValid() || m_process->error() == QProcess::FailedToStart) {
        result.err = m_process->errorString().toUtf8();
        return result;
    }
    for (;;) {
        // Kept from going negative, as waitForFinished() takes -1 for no limit. With a limit of
        // 1000 ms and 950 gone, the wait is 50 ms, not the usual 100.
        const qint64 left = std::max<qint64>(0, m_timeLimitMs - m_clock.elapsed());
        const qint64 wait = std::min<qint64>(left, m_keepGoing ? m_watchIntervalMs : lookIntervalMs);
        // waitForFinished() also returns false for a program that had already ended, hence the
        // look at the state.
        if (m_process->waitForFinished(int(wait)) || m_process->state() == QProcess::NotRunning)
            break;
        // A stopped program (by what it inspects, say) would wait out the time limit.
        if (left == 0 || stopped(pid()) || (m_keepGoing && !m_keepGoing(pid()))) {
            endSession();
            result.cutShort = true;
            break;
        }
    }
    const bool crashed = m_process->exitStatus() == QProcess::CrashExit;
    // An exit with 3 gives finished, exitCode 3 and signal 0; a death by SIGSEGV gives exitCode -1
    // and signal 11; a run cut short gives -1 and 0, since its SIGKILL came from here.
    result.finished = !result.cutShort && !crashed;
    result.exitCode = result.finished ? m_process->exitCode() : -1;
    // On a crash QProcess gives the signal as the exit code.
    result.signal = !result.cutShort && crashed ? m_process->exitCode() : 0;
    result.out = m_process->readAllStandardOutput();
    result.err = m_process->readAllStandardError();
    return result;
}

void ProgramRun::endSession()
{
    // The program leads its session's only process group, which holds what it started
    // unless that left; SIGKILL ends a process that is stopped too.
    const pid_t group = pid();
    // With no pid, kill() on group 0 would hit the caller's own process group.
    if (group > 0)
        ::kill(-group, SIGKILL);
    // Reaps the program, so that finish() can read its last output.
    m_process->waitForFinished(10000);
}
