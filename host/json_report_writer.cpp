// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "json_report_writer.h"

#include "indented_json_members.h"

#include <plugin_host/file_name_p.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace LumoHost {

using LumoPluginHost::Reason;

namespace {

QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A file as JSON: "file", with U+FFFD for each byte that is not UTF-8 (as Qt decodes it),
// and then its bytes in "fileBytes" (base64), which only such a name has.
QJsonObject withFile(const QString &file, std::initializer_list<QPair<QString, QJsonValue>> rest)
{
    QJsonObject json{{"file", LumoPluginHost::FileName::displayed(file)}};
    if (LumoPluginHost::FileName::hasEscapedBytes(file))
        json.insert("fileBytes", QString::fromLatin1(LumoPluginHost::FileName::encode(file).toBase64()));
    for (const auto &member : rest)
        json.insert(member.first, member.second);
    return json;
}

// The report of one plug-in as inspection() gives it, written as Qt writes it at depth.
void appendInspection(QByteArray &out, const PluginReport &report, int depth)
{
    IndentedJsonMembers json(out, depth + 1);
    if (report.hasEntry) {
        const LumoPluginHost::EntryValues &entry = report.entry;
        json.key("entry");
        IndentedJsonMembers object(out, depth + 2);
        object.text("auxData", entry.auxDataValid ? entry.auxData : QStringLiteral("invalid"));
        object.boolean("auxFlag", entry.auxFlag);
        object.boolean("auxIcon1", entry.hasAuxIcon1);
        object.boolean("auxIcon2", entry.hasAuxIcon2);
        object.text("auxText1", entry.auxText1);
        object.text("auxText2", entry.auxText2);
        object.text("description", entry.description);
        object.boolean("icon", entry.hasIcon);
        object.text("imagePath1", entry.imagePath1);
        object.text("imagePath2", entry.imagePath2);
        object.textOrNull("resolvedImage1", report.resolvedImage1);
        object.textOrNull("resolvedImage2", report.resolvedImage2);
        object.text("title", entry.title);
        object.boolean("view", entry.hasView);
        object.text("widgetName", QString::fromStdString(entry.widgetName));
        object.close();
    }
    json.textOrNull("error", report.error);
    json.text("file", LumoPluginHost::FileName::displayed(report.file));
    if (LumoPluginHost::FileName::hasEscapedBytes(report.file))
        json.text("fileBytes", QString::fromLatin1(LumoPluginHost::FileName::encode(report.file).toBase64()));
    if (report.hasMetaData) {
        json.key("metadata");
        IndentedJsonMembers metadata(out, depth + 2);
        metadata.text("IID", report.iid);
        metadata.text("className", report.className);
        metadata.boolean("debug", report.debug);
        metadata.key("keys");
        IndentedJsonMembers::appendStrings(out, report.keys, depth + 2);
        metadata.text("qtVersion", report.qtVersion);
        metadata.close();
    }
    if (report.converted) {
        json.key("notifications");
        out += "[\n";
        for (int index = 0; index < report.notifications.size(); ++index) {
            const PluginReport::Notification &notification = report.notifications.at(index);
            out.append(4 * (depth + 2), ' ');
            IndentedJsonMembers object(out, depth + 3);
            object.text("kind", notification.kind);
            object.textOrNull("lead", notification.lead);
            object.text("message", notification.message);
            object.close();
            out += index + 1 < report.notifications.size() ? ",\n" : "\n";
        }
        out.append(4 * (depth + 1), ' ');
        out += ']';
    }
    json.boolean("ok", report.ok);
    if (report.converted) {
        json.key("plugin");
        IndentedJsonMembers plugin(out, depth + 2);
        plugin.number("mainManagerGetterCalls", report.mainManagerGetterCalls);
        plugin.number("managersTaken", report.managersTaken);
        plugin.text("name", report.pluginName);
        plugin.text("rightName", report.rightName);
        plugin.textOrNull("translation", report.translation);
        plugin.close();
    }
    json.textOrNull("reason", LumoPluginHost::reasonKey(report.reason));
    json.close();
}

} // namespace

QJsonObject JsonReportWriter::inspection(const PluginReport &report)
{
    QJsonObject json = withFile(report.file, {{"ok", report.ok},
                                              {"reason", orNull(LumoPluginHost::reasonKey(report.reason))},
                                              {"error", orNull(report.error)}});
    if (report.hasMetaData) {
        json.insert("metadata", QJsonObject{{"IID", report.iid},
                                            {"className", report.className},
                                            {"keys", QJsonArray::fromStringList(report.keys)},
                                            {"qtVersion", report.qtVersion},
                                            {"debug", report.debug}});
    }
    if (report.converted) {
        json.insert("plugin", QJsonObject{{"name", report.pluginName},
                                          {"rightName", report.rightName},
                                          {"managersTaken", report.managersTaken},
                                          {"mainManagerGetterCalls", report.mainManagerGetterCalls},
                                          {"translation", orNull(report.translation)}});
        QJsonArray notifications;
        for (const PluginReport::Notification &notification : report.notifications)
            notifications.append(QJsonObject{{"kind", notification.kind},
                                             {"lead", orNull(notification.lead)},
                                             {"message", notification.message}});
        json.insert("notifications", notifications);
    }
    if (report.hasEntry) {
        const LumoPluginHost::EntryValues &entry = report.entry;
        json.insert("entry", QJsonObject{{"widgetName", QString::fromStdString(entry.widgetName)},
                                         {"title", entry.title},
                                         {"description", entry.description},
                                         {"imagePath1", entry.imagePath1},
                                         {"imagePath2", entry.imagePath2},
                                         {"resolvedImage1", orNull(report.resolvedImage1)},
                                         {"resolvedImage2", orNull(report.resolvedImage2)},
                                         {"auxText1", entry.auxText1},
                                         {"auxText2", entry.auxText2},
                                         {"auxData", entry.auxDataValid ? entry.auxData : QStringLiteral("invalid")},
                                         {"auxFlag", entry.auxFlag},
                                         {"view", entry.hasView},
                                         {"icon", entry.hasIcon},
                                         {"auxIcon1", entry.hasAuxIcon1},
                                         {"auxIcon2", entry.hasAuxIcon2}});
    }
    return json;
}

bool JsonReportWriter::readInspection(const QJsonObject &json, const QString &file, PluginReport *report)
{
    if (json.value("file").toString() != file || !json.value("ok").isBool())
        return false;
    PluginReport parsed;
    parsed.file = file;
    parsed.ok = json.value("ok").toBool();
    parsed.reason = LumoPluginHost::reasonFromKey(text(json, "reason"));
    parsed.error = text(json, "error");
    if (parsed.ok != (parsed.reason == Reason::None) || parsed.ok != parsed.error.isEmpty())
        return false;
    // A report of success has everything that a success reads.
    if (parsed.ok
        && (!json.value("metadata").isObject() || !json.value("plugin").isObject() || !json.value("entry").isObject()))
        return false;

    if (json.contains("metadata")) {
        const QJsonObject metadata = json.value("metadata").toObject();
        parsed.hasMetaData = true;
        parsed.iid = text(metadata, "IID");
        parsed.className = text(metadata, "className");
        for (const QJsonValue &key : metadata.value("keys").toArray())
            parsed.keys << key.toString();
        parsed.qtVersion = text(metadata, "qtVersion");
        parsed.debug = metadata.value("debug").toBool();
    }
    if (json.contains("plugin")) {
        const QJsonObject plugin = json.value("plugin").toObject();
        parsed.converted = true;
        parsed.pluginName = text(plugin, "name");
        parsed.rightName = text(plugin, "rightName");
        parsed.managersTaken = plugin.value("managersTaken").toInt();
        parsed.mainManagerGetterCalls = plugin.value("mainManagerGetterCalls").toInt();
        parsed.translation = text(plugin, "translation");
        for (const QJsonValue &value : json.value("notifications").toArray()) {
            const QJsonObject notification = value.toObject();
            parsed.notifications.append({text(notification, "kind"), text(notification, "lead"), text(notification, "message")});
        }
    }
    if (json.contains("entry")) {
        const QJsonObject object = json.value("entry").toObject();
        LumoPluginHost::EntryValues &entry = parsed.entry;
        parsed.hasEntry = true;
        entry.widgetName = text(object, "widgetName").toStdString();
        entry.title = text(object, "title");
        entry.description = text(object, "description");
        entry.imagePath1 = text(object, "imagePath1");
        entry.imagePath2 = text(object, "imagePath2");
        parsed.resolvedImage1 = text(object, "resolvedImage1");
        parsed.resolvedImage2 = text(object, "resolvedImage2");
        entry.auxText1 = text(object, "auxText1");
        entry.auxText2 = text(object, "auxText2");
        // A valid value is written with its type first, so "invalid" alone is never one.
        const QString auxData = text(object, "auxData");
        entry.auxDataValid = auxData != QLatin1String("invalid");
        entry.auxData = entry.auxDataValid ? auxData : QString();
        entry.auxFlag = object.value("auxFlag").toBool();
        entry.hasView = object.value("view").toBool();
        entry.hasIcon = object.value("icon").toBool();
        entry.hasAuxIcon1 = object.value("auxIcon1").toBool();
        entry.hasAuxIcon2 = object.value("auxIcon2").toBool();
    }
    *report = parsed;
    return true;
}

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
    appendInspection(out, report, 2);
    return out;
}

QJsonObject JsonReportWriter::check(const CheckResult &result)
{
    return QJsonObject{{"name", result.name}, {"level", result.level}, {"passed", result.passed}, {"reason", result.finding}};
}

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
