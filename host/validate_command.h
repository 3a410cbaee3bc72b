// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"
#include "plugin_search.h"
#include "plugin_validation.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace LumoHost {

class PluginValidator;

/**
 * lumo-host --validate: every check of the chosen level on each plug-in file, each in a
 * child process of its own forked by a fork server (this program run with --validate-worker,
 * --jobs at once), then the table or the JSON document.
 */
class ValidateCommand
{
public:
    explicit ValidateCommand(const HostOptions &options);

    /** Validates every plug-in and reports; the exit status. */
    int run() const;

private:
    /**
     * A validation for each of found, in order: its checks, run under the protections that
     * sandbox describes, or why it has none.
     */
    QVector<PluginValidation> validate(const PluginValidator &validator, const QVector<PluginSearch::Found> &found,
                                       const QString &sandbox) const;
    /** Says on standard error which files could not be checked or failed a check. */
    static void tellFailures(const QVector<PluginValidation> &validations);
    /** Writes the report, and the JUnit file when asked; whether all was written and passed. */
    bool writeReports(const QVector<PluginValidation> &validations, const QJsonObject &sandbox) const;

    const HostOptions &m_options;
};

} // namespace LumoHost
