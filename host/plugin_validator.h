// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/** The outcome of one check of the validator on one plug-in file. */
struct CheckResult
{
    QString name;    // for instance "file.exports"
    int level = 1;   // the strictness level the check belongs to
    bool passed = false;
    QString reason;  // one line: what was found

    QJsonObject toJson() const;
};

/**
 * lumo-host --validate: checks that a plug-in file keeps the contract, each check in a
 * child process of its own with a time limit, so that a check that crashes or hangs is
 * that check's failure and the others still run. The checks, built on the SDK's test
 * kit, are grouped by strictness level:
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

    /** program runs the children (this program, with --validate-check); timeoutMs bounds each. */
    PluginValidator(QString program, int timeoutMs);

    /** Every check of level and below on file. */
    QVector<CheckResult> validate(const QString &file, int level) const;

    /** The child's side: runs the check called name on file, in this process. */
    static CheckResult runCheck(const QString &name, const QString &file);

    /** What a child writes for its result. */
    static QByteArray resultLine(const CheckResult &result);

private:
    CheckResult runIsolated(const QString &name, int level, const QString &file) const;

    QString m_program;
    int m_timeoutMs;
};

} // namespace LumoHost
