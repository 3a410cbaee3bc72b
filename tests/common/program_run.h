// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

class QProcess;
class SessionProcess;

/**
 * A run of a program by a test, lumo-host most often: in a session of its own (so that no
 * signal of the program's, nor of a plug-in it runs, reaches the test, and so that a run
 * past its time limit, or stopped, ends with all it started), with the options the test
 * gives it.
 *
 *     const ProgramRun::Result run = ProgramRun::host({"--json", file}).set("LANG", "de").run();
 *
 * A test that acts on the program while it runs (a signal, a look at /proc) calls start(),
 * then finish().
 */
class ProgramRun final
{
public:
    /** How a run ended, and what the program wrote. */
    struct Result
    {
        bool finished = false; ///< it exited by itself within its time limit
        int exitCode = -1; ///< its exit code when it finished, else -1
        int signal = 0; ///< the signal that ended it, unless the run ended it
        bool cutShort = false; ///< the run ended it: past its time limit, stopped, or as its watch said
        QByteArray out; ///< its standard output, unless that went to a file or a reader
        QByteArray err; ///< its standard error
    };

    /**
     * The time limit of a run unless the test sets another (and says why): far past what
     * any run of the host in these tests takes (a few seconds), the sanitizer build's too;
     * only a hang reaches it.
     */
    static constexpr int defaultTimeLimitMs = 60000;

    /** A run of program with arguments, in the test's environment, as the test's user. */
    ProgramRun(QString program, QStringList arguments);
    /** lumo-host of this build with arguments. */
    static ProgramRun host(QStringList arguments);
    /** The file of lumo-host of this build. */
    static QString hostProgram();

    /** Takes other's run, which is left with none. */
    ProgramRun(ProgramRun &&other) noexcept;
    /** Takes other's run, which is left with none. */
    ProgramRun &operator=(ProgramRun &&other) noexcept;
    /** Ends the session of a run that was started and is still going. */
    ~ProgramRun();

    /**
     * As nobody where the test runs as root (whom file permissions do not bind), through
     * AsNobody; as the test's user elsewhere, or when nobody is false.
     */
    ProgramRun &asNobody(bool nobody = true);
    /** In environment instead of the test's own; the variables set and unset apply over it. */
    ProgramRun &environment(const QProcessEnvironment &environment);
    /** With name set to value. */
    ProgramRun &set(const QString &name, const QString &value);
    /** Without name. */
    ProgramRun &unset(const QString &name);
    /** Each of variables set (NAME=value) or unset (NAME=). */
    ProgramRun &variables(const QStringList &variables);
    /** Standard output into file, instead of Result::out. */
    ProgramRun &outputFile(const QString &file);
    /** Standard output into reader (a process that the test starts after this call), not Result::out. */
    ProgramRun &outputTo(QProcess *reader);
    /** bytes on standard input, which then closes. */
    ProgramRun &input(const QByteArray &bytes);
    /** Ended, with its session, when it runs longer than milliseconds (or once it is stopped). */
    ProgramRun &timeLimit(int milliseconds);
    /**
     * keepGoing called with the program's process every intervalMs while it runs; ended,
     * with its session, when keepGoing returns false.
     */
    ProgramRun &watch(int intervalMs, std::function<bool(pid_t)> keepGoing);

    /** Starts the program and waits for its end. */
    Result run();
    /** Starts the program; false when it could not start. */
    bool start();
    /** The started program's process, which leads its session and its process group. */
    pid_t pid() const;
    /**
     * Waits for the started program's end, for what is left of its time limit. A program
     * that did not start has not finished, and Result::err says why.
     */
    Result finish();

private:
    // The environment to start in; program and arguments rewritten to run as nobody.
    QProcessEnvironment startEnvironment(QString *program, QStringList *arguments);
    void endSession();

    QString m_program;
    QStringList m_arguments;
    bool m_asNobody = false;
    std::optional<QProcessEnvironment> m_environment;
    std::vector<std::pair<QString, std::optional<QString>>> m_variables; // no value: unset
    QString m_outputFile;
    std::optional<QByteArray> m_input;
    int m_timeLimitMs = defaultTimeLimitMs;
    int m_watchIntervalMs = 0;
    std::function<bool(pid_t)> m_keepGoing;
    std::unique_ptr<SessionProcess> m_process;
    QElapsedTimer m_clock;
};
