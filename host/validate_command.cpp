// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "validate_command.h"

#include "json_report_writer.h"
#include "junit_report_writer.h"
#include "plugin_search.h"
#include "stand_in_names.h"
#include "plugin_validator.h"
#include "report_output.h"
#include "text_report_writer.h"

#include <child_engine_p.h>
#include <file_name_p.h>

#include <LumoPluginHost/plugin_file.h>

#include <QCoreApplication>
#include <QTextStream>


namespace LumoHost {

ValidateCommand::ValidateCommand(const HostOptions &options)
    : m_options(options)
{
}

int ValidateCommand::run() const
{
    LumoPluginHost::FoundPlugins found;
    if (!PluginSearch::findSome(m_options.paths, &found))
        return UsageError;
    QTextStream err(stderr);

    QVector<PluginValidation> validations;
    auto cannotCheck = [&](const QString &file, const LumoPluginHost::Result &problem) {
        PluginValidation validation;
        validation.file = file;
        validation.level = m_options.level;
        validation.problem = problem;
        validations << validation;
    };
    for (const LumoPluginHost::FolderProblem &problem : found.problems)
        cannotCheck(problem.folder, problem.problem);

    const QStringList childArguments = m_options.verbose ? QStringList{QStringLiteral("--verbose")} : QStringList();
    const PluginValidator validator(QCoreApplication::applicationFilePath(), childArguments,
                                    m_options.timeoutSeconds * 1000, m_options.memoryLimitMb, m_options.sandbox,
                                    m_options.verbose);
    StandInNames standIns;
    // Each file checked, its place among the validations and the name it is checked under.
    QVector<int> places;
    QStringList names;
    for (const QString &path : found.files) {
        // A file that is not there or cannot be read has nothing to check.
        const LumoPluginHost::PluginFile file(path);
        if (const LumoPluginHost::Result access = file.access(); !access) {
            cannotCheck(file.path(), access);
            continue;
        }
        // A file whose name Qt cannot open is checked under one that it can.
        const QString checked = LumoPluginHost::FileName::isQtNameable(file.path())
                                    ? file.path()
                                    : standIns.nameFor(file.path());
        if (checked.isEmpty()) {
            cannotCheck(file.path(), LumoPluginHost::Result::failure(LumoPluginHost::Reason::CannotLoad,
                                                                     QStringLiteral("cannot load: no name that Qt can open")));
            continue;
        }
        PluginValidation validation;
        validation.file = file.path();
        validation.level = m_options.level;
        places << int(validations.size());
        names << checked;
        validations << validation;
    }

    const int jobs = m_options.jobs > 0 ? m_options.jobs : LumoPluginHost::ChildEngine::usableCores();
    const QVector<QVector<CheckResult>> checks = validator.validateAll(names, m_options.level, jobs);
    const LumoPluginHost::Sandbox::Protections inForce = validator.protections();
    for (int index = 0; index < places.size(); ++index) {
        PluginValidation &validation = validations[places.at(index)];
        validation.checks = checks.at(index);
        validation.sandbox = inForce.describe();
        for (CheckResult &check : validation.checks)
            check.finding.replace(names.at(index), LumoPluginHost::FileName::displayed(validation.file));
    }
    for (const PluginValidation &validation : qAsConst(validations)) {
        if (!validation.problem.isOk()) {
            err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(validation.file) << ": "
                << validation.problem.message() << "\n";
            continue;
        }
        if (validation.passed())
            continue;
        int failed = 0;
        for (const CheckResult &check : qAsConst(validation.checks))
            failed += check.passed ? 0 : 1;
        err << LUMO_HOST_NAME ": " << TextReportWriter::escapeFileName(validation.file) << ": " << failed << " of "
            << validation.checks.size() << " checks failed\n";
    }

    // Written once every check's child is done, so that none inherits the output's SIGPIPE.
    ReportOutput out;
    if (m_options.json) {
        out.write(JsonReportWriter::validationDocument(validations, m_options.level, inForce.toJson()));
    } else {
        for (const PluginValidation &validation : qAsConst(validations)) {
            if (validation.problem.isOk())
                out.write(TextReportWriter::validation(validation));
        }
    }
    err << out.problem();

    bool allPassed = out.ok();
    if (!m_options.junit.isEmpty()) {
        if (const QString failed = JUnitReportWriter::write(m_options.junit, validations); !failed.isEmpty()) {
            err << LUMO_HOST_NAME ": cannot write the JUnit report " << TextReportWriter::escape(m_options.junit) << ": "
                << failed << "\n";
            allPassed = false;
        }
    }
    for (const PluginValidation &validation : qAsConst(validations))
        allPassed = allPassed && validation.passed();
    return allPassed ? AllSucceeded : SomeFailed;
}

} // namespace LumoHost
