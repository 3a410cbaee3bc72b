// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "checks/check.h"

#include <plugin_host/child_protocol_p.h>
#include <plugin_host/child_engine_p.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/**
 * lumo-host --validate: checks that a plug-in file keeps the contract, each check in a
 * child process of its own (ChildEngine) with a time limit, so that a check that crashes or
 * hangs is that check's failure and the others still run. The checks (CheckRegistry) are grouped by
 * strictness level:
 *   1  (the default, what every plug-in must pass) the file, the plug-in object and the
 *      host's whole lifecycle;
 *   2  hostile hosts: managers that throw, impostors, null and repeated managers, host
 *      objects that call back;
 *   3  resources (reload cycles, what stays mapped, heap growth) and shipped translations.
 */
class PluginValidator
{
public:
    /** The highest level. */
    static constexpr int StrictestLevel = 3;

    /** What level (1 to StrictestLevel) adds, in a few words ("hostile hosts"). */
    static const char *levelSummary(int level);

    /**
     * program is the children's fork server (this program, with --validate-worker),
     * childArguments going before; timeoutMs bounds each child, and memoryLimitMb its memory
     * (0 for none); sandbox confines it; keepErrors keeps what the children write to standard
     * error, for the diagnostics.
     */
    PluginValidator(QString program, QStringList childArguments, int timeoutMs, int memoryLimitMb, bool sandbox,
                    bool keepErrors);

    /**
     * Every check of level and below on each of files, at most jobs children at once, each
     * check in a child of its own, in their order as far as the gates allow: a check starts
     * once every gate before it passed, so that the checks between two gates run together.
     * After a failed gate, or a check that timed out, the checks of that file are "not run:
     * NAME failed", whether or not they had started: a hang costs one time limit. With one
     * job, one check after another; the results are the same at any number of jobs.
     */
    QVector<QVector<CheckResult>> validateAll(const QStringList &files, int level, int jobs) const;

    /** What is in force around each check's child on this kernel. */
    LumoPluginHost::Sandbox::Protections protections() const;

    /** What a check's child is sent: the check's name and the file. */
    static QByteArray item(const QString &name, const QString &file);
    /** Reads an item into *name and *file; false when it is none. */
    static bool readItem(const QByteArray &item, QString *name, QString *file);

    /** The child's side: runs the check called name on file, in this process. */
    static CheckResult runCheck(const QString &name, const QString &file);
    /** What the child hands its parent for result: whether it passed and why, as a JSON object. */
    static QByteArray resultJson(const CheckResult &result);

    /**
     * The fork server's side (--validate-worker), before any application exists: each child
     * builds its application with makeApplication, runs the check that the parent sent and
     * hands over its result.
     */
    [[noreturn]] static void serve(const LumoPluginHost::ChildEngine::MakeApplication &makeApplication);

private:
    LumoPluginHost::ChildEngine::Settings engineSettings(int jobs) const;
    CheckResult resultOf(const Check &check, const LumoPluginHost::ChildProtocol::Outcome &outcome) const;

    QString m_program;
    QStringList m_childArguments;
    int m_timeoutMs;
    int m_memoryLimitMb;
    bool m_sandbox;
    bool m_keepErrors;
};

} // namespace LumoHost
