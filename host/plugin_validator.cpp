// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_validator.h"

#include "checks/check_registry.h"
#include "logging.h"

#include <child_runner_p.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace LumoHost {

using LumoPluginHost::ChildRunner;

namespace {

QString inStep(const QString &step)
{
    return step.isEmpty() ? QString() : QStringLiteral(" in %1").arg(step);
}

} // namespace

PluginValidator::PluginValidator(QString program, QStringList childArguments, int timeoutMs, int memoryLimitMb,
                                 bool keepErrors)
    : m_program(std::move(program))
    , m_childArguments(std::move(childArguments))
    , m_timeoutMs(timeoutMs)
    , m_memoryLimitMb(memoryLimitMb)
    , m_keepErrors(keepErrors)
{
}

CheckResult PluginValidator::runCheck(const QString &name, const QString &file)
{
    const Check *check = CheckRegistry::find(name);
    if (!check) {
        CheckResult unknown = CheckResult::fail(QStringLiteral("no such check"));
        unknown.name = name;
        return unknown;
    }
    qCDebug(lcHost, "running %s on %s", check->name, qPrintable(file));
    CheckResult result;
    try {
        result = check->run(QFileInfo(file).absoluteFilePath());
    } catch (const std::exception &error) {
        result = CheckResult::fail(QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        result = CheckResult::fail(QStringLiteral("the plug-in threw an exception"));
    }
    result.name = name;
    result.level = check->level;
    return result;
}

QByteArray PluginValidator::payload(const CheckResult &result)
{
    return QJsonDocument(QJsonObject{{"passed", result.passed}, {"reason", result.reason.simplified()}})
        .toJson(QJsonDocument::Compact);
}

CheckResult PluginValidator::runIsolated(const Check &check, const QString &file, bool *timedOut) const
{
    const QString name = QString::fromLatin1(check.name);
    qCDebug(lcHost, "checking %s on %s in a child process", check.name, qPrintable(file));
    ChildRunner runner(m_program, QStringList(m_childArguments) << QStringLiteral("--validate-check") << name << file,
                       m_timeoutMs);
    runner.setKeepErrors(m_keepErrors);
    runner.setMemoryLimit(qint64(m_memoryLimitMb) << 20);
    const ChildRunner::Outcome outcome = runner.run();
    if (!outcome.errors.isEmpty())
        qCDebug(lcHost, "the child for %s wrote: %s", check.name, outcome.errors.trimmed().constData());

    CheckResult result;
    *timedOut = outcome.kind == ChildRunner::Kind::TimedOut;
    switch (outcome.kind) {
    case ChildRunner::Kind::NotStarted:
        result = CheckResult::fail(QStringLiteral("cannot start the checking process: %1").arg(outcome.problem));
        break;
    case ChildRunner::Kind::TimedOut:
        result = CheckResult::fail(QStringLiteral("timed out after %1 s%2").arg(m_timeoutMs / 1000.0).arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Crashed:
        result = CheckResult::fail(QStringLiteral("crashed with %1%2").arg(outcome.signalName, inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Exited:
        result = CheckResult::fail(QStringLiteral("the plug-in ended the process with exit code %1%2")
                                       .arg(outcome.exitCode)
                                       .arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::OutOfMemory:
        result = CheckResult::fail(
            QStringLiteral("ran out of memory (limit %1 MB)%2").arg(m_memoryLimitMb).arg(inStep(outcome.step)));
        break;
    case ChildRunner::Kind::BadOutput:
        result = CheckResult::fail(
            QStringLiteral("the checking process gave no readable result (%1)%2").arg(outcome.problem, inStep(outcome.step)));
        break;
    case ChildRunner::Kind::Finished: {
        const QJsonObject json = QJsonDocument::fromJson(outcome.result).object();
        if (!json.value("passed").isBool() || !json.value("reason").isString()) {
            result = CheckResult::fail(QStringLiteral("the checking process gave no readable result"));
            break;
        }
        result.passed = json.value("passed").toBool();
        result.reason = json.value("reason").toString();
        break;
    }
    }
    result.name = name;
    result.level = check.level;
    return result;
}

QVector<CheckResult> PluginValidator::validate(const QString &file, int level) const
{
    QVector<CheckResult> results;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Once a gate failed or a check hung, the checks after it are not run: they could only
    // fail the same way, slowly.
    QString stopped;
    for (const Check *check : CheckRegistry::all()) {
        if (check->level > level)
            continue;
        if (!stopped.isEmpty()) {
            CheckResult skipped = CheckResult::fail(stopped);
            skipped.name = QString::fromLatin1(check->name);
            skipped.level = check->level;
            results << skipped;
            continue;
        }
        bool timedOut = false;
        results << runIsolated(*check, absolute, &timedOut);
        if (!results.last().passed && (check->flow == Check::Gate || timedOut))
            stopped = QStringLiteral("not run: %1 failed").arg(results.last().name);
    }
    return results;
}

} // namespace LumoHost
