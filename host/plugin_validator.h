// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "checks/check.h"

#include <child_runner_p.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/**
 * lumo-host --validate: checks that a plug-in file keeps the contract, each check in a
 * child process of its own with a time limit, so that a check that crashes or hangs is
 * that check's failure and the others still run. The checks (CheckRegistry) are grouped by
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

    /**
     * program runs the children (this program, with --validate-check), childArguments
     * going before; timeoutMs bounds each, and memoryLimitMb its memory (0 for none);
     * keepErrors keeps what the children write to standard error, for the diagnostics.
     */
    PluginValidator(QString program, QStringList childArguments, int timeoutMs, int memoryLimitMb, bool keepErrors);

    /** Every check of level and below on file, one after another. */
    QVector<CheckResult> validate(const QString &file, int level) const;

    /**
     * Every check of level and below on each of files, at most jobs children at once, each
     * check still in a child of its own: first the gates, file by file in their order, then
     * all the other checks of every file whose gates passed. The results are those that
     * validate() gives, in the same order.
     */
    QVector<QVector<CheckResult>> validateAll(const QStringList &files, int level, int jobs) const;

    /** What a check's child is sent: the check's name and the file. */
    static QByteArray item(const QString &name, const QString &file);
    /** Reads an item into *name and *file; false when it is none. */
    static bool readItem(const QByteArray &item, QString *name, QString *file);

    /** The child's side: runs the check called name on file, in this process. */
    static CheckResult runCheck(const QString &name, const QString &file);
    /** What the child hands its parent for result. */
    static QByteArray payload(const CheckResult &result);

private:
    CheckResult runIsolated(const Check &check, const QString &file, bool *timedOut) const;
    CheckResult resultOf(const Check &check, const LumoPluginHost::ChildRunner::Outcome &outcome) const;

    QString m_program;
    QStringList m_childArguments;
    int m_timeoutMs;
    int m_memoryLimitMb;
    bool m_keepErrors;
};

} // namespace LumoHost
