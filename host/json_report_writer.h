// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"
#include "plugin_validation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/**
 * The JSON reports, for scripts: stable keys, one document a run. An inspection's members
 * are those of ReportFields.
 */
class JsonReportWriter
{
public:
    /**
     * The inspection's document around its plug-ins, for reports written as they come: the
     * text before the first plug-in into before and after the last into after, for a run
     * whose plug-ins were all fine (ok) and that has any; between them each plug-in's
     * inspectionInDocument(), separated by ",\n". sandbox is the host's "sandbox"
     * (Sandbox::Protections::toJson(), null with --in-process). False when Qt wrote the frame
     * in a form not known here.
     */
    static bool inspectionFrame(bool ok, bool anyPlugins, const QStringList &skinRoots, const QJsonValue &sandbox,
                                QByteArray *before, QByteArray *after);
    /** One plug-in's text in the inspection's document, at its place and depth; a child's findings as it wrote them. */
    static QByteArray inspectionInDocument(const PluginReport &report);

    /** One check: name, level, passed, reason. */
    static QJsonObject check(const CheckResult &result);
    /** One validated plug-in: file, passed, checks (and reason, error when it could not be checked). */
    static QJsonObject validation(const PluginValidation &validation);
    /**
     * The validation's document: the level and the sandbox (Sandbox::Protections::toJson())
     * in "validator", every plug-in, and whether all passed.
     */
    static QByteArray validationDocument(const QVector<PluginValidation> &validations, int level,
                                         const QJsonObject &sandbox);
};

} // namespace LumoHost
