// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_validation.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace LumoHost {

/**
 * The validation as JUnit XML, which CI servers read: one test suite a plug-in file, one
 * test case a check, each case's class the file's path and its time how long the check's
 * process ran (a suite's time, its checks' together); a failure's type is its reason key
 * (CheckResult::reasonKey: "failed", "not-run", "crashed", ...) and its message what the
 * check found. A file that could not be checked is one test case, "load", failed with the
 * reason key and message of what stopped it. Each suite's properties are the level and, for
 * a file that was checked, the sandbox its checks ran in.
 */
class JUnitReportWriter
{
public:
    /** The document of every validated plug-in. */
    static QByteArray validationDocument(const QVector<PluginValidation> &validations);
    /** Writes the document to file; an error text, empty when all of it was written. */
    static QString write(const QString &file, const QVector<PluginValidation> &validations);
};

} // namespace LumoHost
