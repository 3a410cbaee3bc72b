// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "validate_command.h"

#include "json_report_writer.h"
#include "junit_report_writer.h"
#include "plugin_validator.h"
#include "report_output.h"
#include "text_report_writer.h"

#include <plugin_host/child_engine_p.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

namespace LumoHost {

// Finds the plug-in files, has a validator run the chosen checks on those that can be checked, and
// turns the results into reports and an exit status. run() leads: the search, then validate(),
// then failures on standard error, then the reports. A file that the search found a problem with
// stays in the list without checks, so later steps look at its problem first. The options are held
// by reference and must outlive the command.
ValidateCommand::ValidateCommand(const HostOptions &options)
    : m_options(options)
{
}

int ValidateCommand::run() const
{
    PluginSearch search;
    if (!search.find(m_options.paths))
        return UsageError;
    // The children do not see this process's options, so the flag is passed on.
    const QStringList childArguments = m_options.verbose ? QStringList{QStringLiteral("--verbose")} : QStringList();
    const PluginValidator validator(QCoreApplication::applicationFilePath(), childArguments,
                                    m_options.timeoutSeconds * 1000, m_options.memoryLimitMb, m_options.sandbox,
                                    m_options.verbose);
    // Taken once, so that the text and the JSON describe the same protections.
    const LumoPluginHost::Sandbox::Protections inForce = validator.protections();
    const QVector<PluginValidation> validations = validate(validator, search.found(), inForce.describe());
    // Told before the reports, so that failures are named even when the output cannot be written.
    tellFailures(validations);
    return writeReports(validations, inForce.toJson()) ? AllSucceeded : SomeFailed;
}

QVector<PluginValidation> ValidateCommand::validate(const PluginValidator &validator,
                                                    const QVector<PluginSearch::Found> &found,
                                                    const QString &sandbox) const
{
    QVector<PluginValidation> validations;
    QStringList names;
    for (const PluginSearch::Found &each : found) {
        PluginValidation validation;
        validation.file = each.file;
        validation.level = m_options.level;
        validation.problem = each.problem;
        validations << validation;
        // Only files without a problem are handed on, so names can be shorter than validations.
        if (each.problem.isOk())
            names << each.name;
    }
    // Zero or less means one job for each usable core.
    const int jobs = m_options.jobs > 0 ? m_options.jobs : LumoPluginHost::ChildEngine::usableCores();
    const QVector<QVector<CheckResult>> checks = validator.validateAll(names, m_options.level, jobs);
    // checked moves on only for files that were checked. If the second of three has a problem,
    // results 0 and 1 go to validations 0 and 2. This relies on validateAll() keeping the order of
    // names.
    for (int index = 0, checked = 0; index < found.size(); ++index) {
        if (!found.at(index).problem.isOk())
            continue;
        PluginValidation &validation = validations[index];
        validation.checks = checks.at(checked++);
        validation.sandbox = sandbox;
        for (CheckResult &check : validation.checks)
            check.finding = found.at(index).withFileName(check.finding);
    }
    return validations;
}

void ValidateCommand::tellFailures(const QVector<PluginValidation> &validations)
{
    QTextStream err(stderr);
    for (const PluginValidation &validation : validations) {
        // Such a file has no checks to count, so its problem is told instead.
        if (!validation.problem.isOk()) {
            err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(validation.file) << ": "
                << validation.problem.message() << "\n";
            continue;
        }
        if (validation.passed())
            continue;
        int failed = 0;
        for (const CheckResult &check : validation.checks)
            failed += check.passed ? 0 : 1;
        err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(validation.file) << ": " << failed << " of "
            << validation.checks.size() << " checks failed\n";
    }
}

bool ValidateCommand::writeReports(const QVector<PluginValidation> &validations, const QJsonObject &sandbox) const
{
    // Written once every check's child is done, so that none inherits the output's SIGPIPE.
    ReportOutput out;
    if (m_options.json) {
        out.write(JsonReportWriter::validationDocument(validations, m_options.level, sandbox));
    } else {
        for (const PluginValidation &validation : validations) {
            // The text leaves out files without checks, which tellFailures() has named; the JSON
            // document is given all of them.
            if (validation.problem.isOk())
                out.write(TextReportWriter::validation(validation));
        }
    }
    QTextStream err(stderr);
    err << out.problem();

    // A report that could not be written counts as a failure, even if every check passed.
    bool allPassed = out.ok();
    if (!m_options.junit.isEmpty()) {
        // An empty string means that the file was written.
        if (const QString failed = JUnitReportWriter::write(m_options.junit, validations); !failed.isEmpty()) {
            err << LUMO_HOST_NAME ": cannot write the JUnit report " << TextReportWriter::escape(m_options.junit) << ": "
                << failed << "\n";
            allPassed = false;
        }
    }
    for (const PluginValidation &validation : validations)
        allPassed = allPassed && validation.passed();
    return allPassed;
}

} // namespace LumoHost
