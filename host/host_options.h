// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoHost {

/** lumo-host's exit status. */
enum ExitCode { AllSucceeded = 0, SomeFailed = 1, UsageError = 2 };

/**
 * lumo-host's whole command line, parsed and checked: what to run and with what. A
 * command line that does not make sense is a usage error, with its text.
 */
struct HostOptions
{
    /** What the command line asks for. */
    enum class Command {
        Inspect,       ///< report the plug-ins (and draw their home page)
        Validate,      ///< --validate
        ListChecks,    ///< --validate --list: the validator's checks, with --json as JSON
        InspectWorker, ///< the hidden --inspect-worker: a fork server's child, inspecting the file its parent sent
        ValidateWorker, ///< the hidden --validate-worker: a fork server's child, running the check its parent sent
        Information,   ///< --help, --help-all or --version: see showInformation()
        Usage,         ///< a usage error: see usageError
    };

    static constexpr int DefaultTimeoutSeconds = 20;
    static constexpr int LongestTimeoutSeconds = 86400;
    /** Far above what a sound plug-in maps, and below what a runaway one takes from the machine. */
    static constexpr int DefaultMemoryLimitMb = 4096;
    static constexpr int MostJobs = 1024;

    Command command = Command::Inspect;
    QString usageError;     ///< Usage: what is wrong, in one line
    QStringList paths;      ///< the files and folders given; empty for the default folders
    bool json = false;      ///< --json
    QString locale;         ///< --lang, else the system's locale
    QStringList skinRoots;  ///< each --skin-root in order, then defaultSkinRoot(), then SkinResolver::searchRoots()
    QString screenshot;     ///< --screenshot FILE, or empty
    QByteArray imageFormat; ///< the screenshot's format, from its suffix
    bool show = false;      ///< --show
    int quitAfterMs = -1;   ///< --quit-after, or -1
    int timeoutSeconds = DefaultTimeoutSeconds; ///< --timeout
    int memoryLimitMb = DefaultMemoryLimitMb;   ///< --memory-limit, in MiB; 0 for none
    bool inProcess = false; ///< --in-process
    bool verbose = false;   ///< --verbose
    int level = 1;          ///< --level, with --validate
    QString junit;          ///< --junit FILE, with --validate, or empty
    bool roff = false;      ///< the hidden --roff, with --list: the checks as the manual page lists them
    int jobs = 0;           ///< --jobs: the children at once; 0 for the cores this process may use
    QString cache;          ///< --cache FILE, or empty
    bool sandbox = true;    ///< false with --no-sandbox

    /** Parses arguments (the program's name first, as QCoreApplication::arguments() gives them). */
    static HostOptions parse(const QStringList &arguments);

    /** Prints what --help, --help-all or --version in arguments ask for, and exits 0. */
    [[noreturn]] static void showInformation(const QStringList &arguments);

    /** Prints message as a usage error, with the hint to --help; returns UsageError. */
    static int printUsageError(const QString &message);

    /** The host's own plug-in folder, beside it in the build tree and once installed. */
    static QString ownPluginFolder();
    /** The skin root without --skin-root. */
    static QString defaultSkinRoot();
};

} // namespace LumoHost
