// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include "child_channel_p.h"
#include "child_protocol_p.h"
#include "sandbox_p.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace LumoPluginHost {

/**
 * The one way a plug-in's code runs outside the host: every item (a file to inspect, a check
 * of a file) in a fresh process of its own, forked by a fork server.
 *
 * run() execs the server once, the caller's program with the caller's arguments, which calls
 * serve() before it builds any application. For each item the host sends the server, on a
 * socket of packets, the item's bytes, its token, its sandbox settings and the write ends of
 * the item's pipes (protocol, status, standard error or /dev/null). The server forks a
 * supervisor for the item, which adopts whatever the item starts (a subreaper), makes the
 * item's scratch folder, forks the child, says the child's pid on the status pipe, waits for
 * it while answering each start of a process or thread that the child and its descendants make
 * (Sandbox::waitAnswering()), kills and reaps everything it left, says the child's wait status
 * and closes the status pipe (the item's end for the host), then removes the scratch folder;
 * the server waits for its supervisors before it exits, and run() for the server before it
 * returns. The child leads a process group of its own, dies with its supervisor, holds no
 * descriptor but its protocol and standard error, is confined by Sandbox::confine(), builds
 * its application with the caller's hook and runs the caller's handler. A supervisor whose
 * server or host dies, or that is sent SIGTERM, SIGINT or SIGHUP, still kills and reaps all
 * that its child started.
 *
 * The host reads each item's pipes, bounded as ChildProtocol says, stops a child that runs
 * out of time or floods its protocol, and decides with ChildProtocol::decide(). At most jobs
 * items run at once; the outcomes come back in the order of the items. Items whose
 * supervisor never said how its child ended (the server died) run again on a new server.
 *
 * What the server holds when it forks: one thread, no application, its socket and standard
 * error (closed in every child), its libraries with every symbol bound (LD_BIND_NOW for it
 * alone) and, when the platform is offscreen or minimal, that platform plug-in loaded; each
 * item's bytes only until its supervisor is forked. Binding and the preload take 15% of the
 * children's CPU off. The server forks each supervisor itself: supervisors that fork the
 * next one instead cost more, each fork of a fork deepening the kernel's chains of
 * anonymous memory.
 */
class ChildEngine
{
public:
    /** The processes that a child and all it starts may run at once, by default. */
    static constexpr int DefaultProcesses = 256;
    /** The largest file that a child may write, by default. */
    static constexpr qint64 DefaultFileBytes = qint64(1) << 30;

    /** One item to run. */
    struct Item
    {
        QByteArray payload;   ///< opaque to the engine: what the child's handler is given
        QStringList readable; ///< what the child may read besides the system's (Sandbox::Settings::readable)
    };

    /** How the engine runs. */
    struct Settings
    {
        QString program;        ///< the fork server's program (the caller's own)
        QStringList arguments;  ///< and its arguments, which make it call serve()
        int jobs = 1;           ///< at most this many items at once
        int timeoutMs = 20000;  ///< each item's time limit
        qint64 memoryLimit = 0; ///< bytes each child may map (RLIMIT_DATA, Sandbox::Settings::memoryBytes); 0: none
        int processes = DefaultProcesses;
        qint64 fileBytes = DefaultFileBytes;
        bool sandbox = true;    ///< false: --no-sandbox, the limits only
        bool keepErrors = false; ///< keep each child's standard error in its Outcome::errors
    };

    /** In the child: the caller's work on the item's payload, its result sent on channel. */
    using Handler = std::function<void(const QByteArray &payload, const ChildChannel &channel)>;
    /** In the child, once confined: builds the application that the handler needs. */
    using MakeApplication = std::function<std::unique_ptr<QCoreApplication>()>;

    /** Whether a waiting item may start, asked each time a place is free. */
    enum class Start {
        Now,   ///< start it
        Later, ///< not yet: it waits for others (the engine goes on down the queue)
        Never, ///< drop it: its outcome stays NotStarted, with the problem "not run"
    };
    /** Asked before an item starts, by its index. */
    using Schedule = std::function<Start(int item)>;
    /** Told each item's outcome once it is final, by its index. */
    using Settled = std::function<void(int item, const ChildProtocol::Outcome &outcome)>;

    explicit ChildEngine(Settings settings);

    /**
     * Runs every item, each in a child of its own, in their order as far as schedule lets
     * them start (all of them, when it is empty); settled, when set, hears each outcome as
     * soon as it is known. The outcome of each, in the order of the items (without its
     * result when settled heard it).
     */
    QVector<ChildProtocol::Outcome> run(const QVector<Item> &items, const Schedule &schedule = Schedule(),
                                        const Settled &settled = Settled());

    /** How many children the last run() started. */
    int processesStarted() const { return m_started; }

    /** The protections in force around each child with these settings on this kernel. */
    Sandbox::Protections protections() const;

    /** The settings of the sandbox of an item whose readable paths are readable (scratch left empty). */
    Sandbox::Settings sandboxSettings(const QStringList &readable) const;

    /**
     * What every child needs to read, whatever its item: the folders of the libraries
     * loaded here, those of LD_LIBRARY_PATH and Qt's plug-in folder.
     */
    static QStringList commonReadable();

    /**
     * What the child of a plug-in at file needs to read besides: the file's folder (its
     * translations too) and the folders that its DT_RUNPATH or DT_RPATH names, $ORIGIN
     * expanded, where the dynamic loader looks for the libraries it needs.
     */
    static QStringList pluginReadable(const QString &file);

    /**
     * The fork server's side, in the program that run() execs, before any application or
     * thread exists: serves the host's items until the host closes the socket, then exits 0.
     * In a process that has an application or a second thread already, says so on standard
     * error and exits 1 without forking.
     */
    [[noreturn]] static void serve(const MakeApplication &makeApplication, const Handler &handler);

    /** False in a build with AddressSanitizer, whose shadow memory needs more address space than any limit leaves. */
    static bool canLimitMemory();

    /** The cores that this process may run on (its affinity), at least 1. */
    static int usableCores();

    /**
     * Makes this process answer for everything that its children start, for a program whose
     * only children are the engine's: it becomes their subreaper, and on SIGINT, SIGTERM and
     * SIGHUP (those not ignored at the call) it kills its children and all they started, then
     * ends by the signal. Call it once, before any run.
     */
    static void adoptDescendants();

    /** True once adoptDescendants() was called: each run then ends by killChildren(). */
    static bool adoptsDescendants();

    /**
     * Kills and reaps every child of this process and whatever each started in its place, until
     * none is left. Async-signal-safe.
     */
    static void killChildren();

private:
    Settings m_settings;
    int m_started = 0;
};

} // namespace LumoPluginHost
