// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace LumoPluginHost {

/**
 * The confinement of a child that runs a plug-in's code, with what the running kernel
 * offers: a scrubbed environment whose HOME, TMPDIR and XDG folders are one folder in the
 * child's own scratch folder; no capabilities and no new privileges; Landlock (writes only in the
 * scratch folder, reads only of the system's files and the folders named, no connecting to
 * socket files elsewhere, no TCP, no signals or abstract sockets outside the child's own
 * domain, each as far as the kernel's Landlock ABI goes); a seccomp filter (no ptrace or
 * process_vm_*, signals only to the child's own processes where Landlock cannot scope them,
 * no internet or raw sockets, no io_uring, nothing that mounts, makes namespaces or loads
 * kernel programs or modules); and limits on the processes it starts, the size of the files
 * it writes and its address space. Whatever is refused fails inside the plug-in (EPERM,
 * EACCES, EAGAIN, ENOMEM, EFBIG): nothing is killed.
 *
 * The parent decides what is in force (protections()), the child applies exactly that
 * (confine()) or runs nothing of the plug-in: what a report says was in force always was.
 */
class Sandbox
{
public:
    /** The environment variable that caps the Landlock ABI used (0: as on a kernel without Landlock), for tests. */
    static const char LandlockAbiVariable[];
    /** The exit code of a child that could not be confined; it ran no plug-in code. */
    static constexpr int ConfinementFailedExitCode = 114;

    /** What the running kernel offers, probed once. */
    struct Support
    {
        int landlockAbi = 0; ///< 0 when the kernel has no Landlock (or the cap says so)
        bool seccomp = false;
    };

    /** How a child is to be confined. */
    struct Settings
    {
        bool enabled = true;     ///< false for --no-sandbox: the limits only
        QString scratch;         ///< the child's own folder, existing and empty: HOME, TMPDIR, the XDG folders
        QStringList readable;    ///< folders and files it may read besides the system's (the plug-in's, the skin roots, ...)
        qint64 memoryBytes = 0;  ///< its address space (RLIMIT_AS, RLIMIT_DATA), each process; 0 for no limit
        int processes = 0;       ///< the processes and threads it and all it starts may start in all; 0 for no limit
        qint64 fileBytes = 0;    ///< the largest file it may write (RLIMIT_FSIZE); 0 for no limit
    };

    /**
     * What was in force around a child, for the reports. toJson() writes one key per member,
     * named as the member: "enabled", "environment", "noNewPrivileges", "noCapabilities",
     * "landlockAbi", "landlockFiles", "landlockSocketFiles", "landlockTcp", "landlockScopes",
     * "seccomp", "seccompSignals" (booleans, the ABI a number), and "memoryBytes", "processes",
     * "fileBytes" (numbers, 0 for no limit).
     */
    struct Protections
    {
        bool enabled = false;        ///< false: --no-sandbox (the limits only)
        bool environment = false;    ///< scrubbed (passedVariables()), HOME, TMPDIR and the XDG folders one folder in the scratch folder
        bool noNewPrivileges = false;
        bool noCapabilities = false; ///< every capability dropped, the bounding set too
        int landlockAbi = 0;         ///< the Landlock ABI whose rights are in force; 0: no Landlock
        bool landlockFiles = false;  ///< writes only in the scratch folder, reads only what it needs
        bool landlockSocketFiles = false; ///< no connecting to socket files outside the scratch folder (ABI 9)
        bool landlockTcp = false;    ///< no TCP bind or connect (ABI 4)
        bool landlockScopes = false; ///< no signals or abstract sockets outside its domain (ABI 6)
        bool seccomp = false;
        bool seccompSignals = false; ///< seccomp keeps signals inside (where Landlock cannot)
        qint64 memoryBytes = 0;      ///< RLIMIT_AS and RLIMIT_DATA, each process apart; 0 in a build with AddressSanitizer
        /**
         * The processes and threads that it, and all it starts, may start in all (clone,
         * fork, vfork): each start waits for its supervisor's answer (answerStart()), and
         * past the bound fails with EAGAIN. Counted by the supervisor, whatever the user, root
         * too; a bound on starts, not on how many run at once. 0 without seccomp.
         */
        int processes = 0;
        qint64 fileBytes = 0;        ///< RLIMIT_FSIZE (a memfd's size too); core dumps are always off

        /**
         * One line for the text report, e.g. "Landlock ABI 6: files, TCP, signals and abstract
         * sockets; seccomp; no new privileges; no capabilities; limits: 4096 MB address space,
         * 256 processes, 1024 MB files", or "off (--no-sandbox): limits only: ...".
         */
        QString describe() const;
        /** The same, as the JSON report's "sandbox" object (the keys above). */
        QJsonObject toJson() const;
    };

    /** The kernel's Landlock ABI and seccomp, probed once (the cap of LandlockAbiVariable applied). */
    static Support probe();

    /** What confine() applies with settings on a kernel with support. */
    static Protections protections(const Settings &settings, const Support &support);

    /**
     * The folders of every library this process has mapped (its program's too), for
     * Settings::readable: a child forked from it goes on using them.
     */
    static QStringList loadedLibraryFolders();

    /**
     * In the child, after fork and before any plug-in code: scrubs the environment and
     * applies protections(settings, support). False when any of it failed; the child must
     * then exit with ConfinementFailedExitCode without running the plug-in. When processes
     * are bounded, *startListener is the descriptor on which each start waits: the child
     * hands it to its supervisor (which answers with answerStart()) and closes it before
     * any plug-in code; without startListener such a bound fails.
     */
    static bool confine(const Settings &settings, const Support &support, int *startListener = nullptr);

    /**
     * In the supervisor: answers the start waiting on startListener, allowed while *started
     * is under limit (then counted). False when none could be read: the processes that
     * could start are gone.
     */
    static bool answerStart(int startListener, int limit, int *started);

    /** In the child: hands its start listener to the supervisor at the other end of socket. */
    static bool sendStartListener(int socket, int startListener);
    /** In the supervisor: the start listener that the child hands over; -1 when it closes without one. */
    static int receiveStartListener(int socket);
    /**
     * In the supervisor: waits for child to end, answering meanwhile each start that it or
     * its descendants make on startListener (none when -1), up to limit in all. The
     * child's wait status. The caller keeps startListener open until everything the child
     * started is killed: closed before, it would let a plug-in install a listener of its own.
     */
    static int waitAnswering(pid_t child, int startListener, int limit);

    /** The names of the environment variables that pass into a child, and why, for the docs' test. */
    static QStringList passedVariables();
};

} // namespace LumoPluginHost
