// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "json_report_writer.h"

#include "report_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace LumoHost {

namespace {

QJsonObject withFile(const QString &file, std::initializer_list<QPair<QString, QJsonValue>> rest)
{
    QJsonObject json;
    ReportFields::insertFile(json, file);
    for (const auto &member : rest)
        json.insert(member.first, member.second);
    return json;
}

} // namespace

bool JsonReportWriter::inspectionFrame(bool ok, bool anyPlugins, const QStringList &skinRoots, const QJsonValue &sandbox,
                                       QByteArray *before, QByteArray *after)
{
    QJsonArray roots;
    for (const QString &root : skinRoots)
        roots.append(QDir::cleanPath(QFileInfo(root).absoluteFilePath()));
    // Qt writes the document around the plug-ins, with one stand-in for them, on its own
    // line at their depth, where they are written as Qt would write them.
    const QString standIn = QStringLiteral("plugins");
    const QJsonObject document{{"host", QJsonObject{{"name", LUMO_HOST_NAME},
                                                   {"version", LUMO_HOST_VERSION},
                                                   {"qtVersion", qVersion()},
                                                   {"sandbox", sandbox},
                                                   {"skinRoot", roots.isEmpty() ? QJsonValue() : roots.first()},
                                                   {"skinRoots", roots}}},
                               {"plugins", anyPlugins ? QJsonArray{standIn} : QJsonArray()},
                               {"ok", ok}};
    const QByteArray frame = QJsonDocument(document).toJson(QJsonDocument::Indented);
    if (!anyPlugins) {
        *before = frame;
        after->clear();
        return true;
    }
    const QByteArray standInLine = "\n        \"" + standIn.toLatin1() + "\"\n";
    const int at = frame.lastIndexOf(standInLine);
    if (at < 0)
        return false;
    *before = frame.left(at + 1);
    *after = '\n' + frame.mid(at + standInLine.size());
    return true;
}

QByteArray JsonReportWriter::inspectionInDocument(const PluginReport &report)
{
    QByteArray out(8, ' ');
    ReportFields::write(out, report, 2);
    return out;
}

QJsonObject JsonReportWriter::check(const CheckResult &result)
{
    return QJsonObject{{"name", result.name}, {"level", result.level}, {"passed", result.passed}, {"reason", result.finding}};
}

// Unlike in inspection(), "reason" and "error" are left out altogether when there is no problem,
// rather than written as null. Failed checks alone do not add them; they show in "passed" and in
// the checks.
QJsonObject JsonReportWriter::validation(const PluginValidation &validation)
{
    QJsonArray checks;
    for (const CheckResult &result : validation.checks)
        checks.append(check(result));
    QJsonObject json = withFile(validation.file, {{"passed", validation.passed()}});
    if (!validation.problem.isOk()) {
        json.insert("reason", validation.problem.reasonKey());
        json.insert("error", validation.problem.message());
    }
    json.insert("checks", checks);
    return json;
}

QByteArray JsonReportWriter::validationDocument(const QVector<PluginValidation> &validations, int level,
                                                const QJsonObject &sandbox)
{
    QJsonArray plugins;
    bool allPassed = true;
    for (const PluginValidation &validation : validations) {
        plugins.append(JsonReportWriter::validation(validation));
        allPassed = allPassed && validation.passed();
    }
    return QJsonDocument(QJsonObject{{"validator", QJsonObject{{"level", level}, {"sandbox", sandbox}}}, {"plugins", plugins}, {"ok", allPassed}})
        .toJson(QJsonDocument::Indented);
}

} // namespace LumoHost
