// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "report_fields.h"

#include "indented_json_members.h"

#include <plugin_host/file_name_p.h>

#include <QJsonArray>

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace LumoHost {

using LumoPluginHost::EntryValues;
using LumoPluginHost::FileName;

namespace {

// File: "file" and, beside it in the keys' order, "fileBytes" when the name needs them.
enum class Kind { Text, TextOrNull, Boolean, Number, Strings, File, Object, Notifications };

// One member of a report: scalars through get (undefined: not written) and set (null for
// the host's own members, which a child never gives); an object through its members, a
// finding written while present says so. The host's own texts come through text instead of
// get, as a QJsonValue of a string costs an allocation in every report written.
struct Field
{
    // Compared byte for byte with a child's text in indentFindings(), so the spelling here is both
    // what is written and what is accepted.
    const char *key;
    Kind kind;
    QJsonValue (*get)(const PluginReport &) = nullptr;
    // Null also for an object and for the notifications, which readFindings() fills by other
    // means; readObject() skips a member without it.
    void (*set)(PluginReport &, const QJsonValue &) = nullptr;
    // A pointer to the flag's member, not its value: that it is set at all marks the row as a
    // finding, and the flag in a given report then says whether that finding is there.
    bool PluginReport::*present = nullptr;
    const Field *members = nullptr;
    int memberCount = 0;
    // Tested before get in writeField(), so a scalar row needs one of the two: get is called there
    // without a check for null.
    QString (*text)(const PluginReport &) = nullptr;
};

QJsonValue toJsonValue(const QString &value)
{
    return value;
}
QJsonValue toJsonValue(const std::string &value)
{
    return QString::fromStdString(value);
}
QJsonValue toJsonValue(bool value)
{
    return value;
}
QJsonValue toJsonValue(int value)
{
    return value;
}
QJsonValue toJsonValue(const QStringList &value)
{
    return QJsonArray::fromStringList(value);
}

// T can't be deduced from the argument, so setters name it. A value of another JSON type gives
// Qt's default instead of an error: a string read as int is 0, a number read as QString is empty,
// a missing list is an empty one.
template <class T>
T fromJsonValue(const QJsonValue &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, std::string>)
        return value.toString().toStdString();
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_same_v<T, int>)
        return value.toInt();
    else {
        QStringList list;
        for (const QJsonValue &each : value.toArray())
            list << each.toString();
        return list;
    }
}

// The member is a template argument, so each instantiation is a plain function whose address fits
// Field::get; the member's type picks the toJsonValue() overload.
template <auto Member>
QJsonValue getReport(const PluginReport &report)
{
    return toJsonValue(report.*Member);
}
template <auto Member>
void setReport(PluginReport &report, const QJsonValue &value)
{
    // The expression's type is a reference; decay_t strips it, as fromJsonValue() compares T with
    // the bare types.
    report.*Member = fromJsonValue<std::decay_t<decltype(report.*Member)>>(value);
}
template <auto Member>
QJsonValue getEntry(const PluginReport &report)
{
    return toJsonValue(report.entry.*Member);
}
template <auto Member>
void setEntry(PluginReport &report, const QJsonValue &value)
{
    report.entry.*Member = fromJsonValue<std::decay_t<decltype(report.entry.*Member)>>(value);
}

template <auto Member>
Field ofReport(const char *key, Kind kind)
{
    return { key, kind, &getReport<Member>, &setReport<Member> };
}
template <auto Member>
Field ofEntry(const char *key, Kind kind)
{
    return { key, kind, &getEntry<Member>, &setEntry<Member> };
}

QJsonValue getAuxData(const PluginReport &report)
{
    return ReportFields::auxData(report.entry);
}
// A valid value is written with its type first, so "invalid" alone is never one.
void setAuxData(PluginReport &report, const QJsonValue &value)
{
    // The exact text "invalid" clears the flag and the data; other text is kept whole as valid
    // data.
    const QString auxData = value.toString();
    report.entry.auxDataValid = auxData != QLatin1String("invalid");
    report.entry.auxData = report.entry.auxDataValid ? auxData : QString();
}

// Each object's members in the order of their keys' bytes, as Qt writes them.
const Field entryFields[] = {
    { "auxData", Kind::Text, &getAuxData, &setAuxData },
    ofEntry<&EntryValues::auxFlag>("auxFlag", Kind::Boolean),
    ofEntry<&EntryValues::hasAuxIcon1>("auxIcon1", Kind::Boolean),
    ofEntry<&EntryValues::hasAuxIcon2>("auxIcon2", Kind::Boolean),
    ofEntry<&EntryValues::auxText1>("auxText1", Kind::Text),
    ofEntry<&EntryValues::auxText2>("auxText2", Kind::Text),
    ofEntry<&EntryValues::description>("description", Kind::Text),
    ofEntry<&EntryValues::hasIcon>("icon", Kind::Boolean),
    ofEntry<&EntryValues::imagePath1>("imagePath1", Kind::Text),
    ofEntry<&EntryValues::imagePath2>("imagePath2", Kind::Text),
    ofReport<&PluginReport::resolvedImage1>("resolvedImage1", Kind::TextOrNull),
    ofReport<&PluginReport::resolvedImage2>("resolvedImage2", Kind::TextOrNull),
    ofEntry<&EntryValues::title>("title", Kind::Text),
    ofEntry<&EntryValues::hasView>("view", Kind::Boolean),
    ofEntry<&EntryValues::widgetName>("widgetName", Kind::Text),
};

// "IID" comes first because capitals have smaller byte values than small letters ('I' is 0x49, 'c'
// is 0x63).
const Field metadataFields[] = {
    ofReport<&PluginReport::iid>("IID", Kind::Text),
    ofReport<&PluginReport::className>("className", Kind::Text),
    ofReport<&PluginReport::debug>("debug", Kind::Boolean),
    ofReport<&PluginReport::keys>("keys", Kind::Strings),
    ofReport<&PluginReport::qtVersion>("qtVersion", Kind::Text),
};

const Field pluginFields[] = {
    ofReport<&PluginReport::mainManagerGetterCalls>("mainManagerGetterCalls", Kind::Number),
    ofReport<&PluginReport::managersTaken>("managersTaken", Kind::Number),
    ofReport<&PluginReport::pluginName>("name", Kind::Text),
    ofReport<&PluginReport::rightName>("rightName", Kind::Text),
    ofReport<&PluginReport::translation>("translation", Kind::TextOrNull),
};

// The members of each of "notifications".
struct NotificationField
{
    const char *key;
    Kind kind;
    QString PluginReport::Notification::*member;
};
const NotificationField notificationFields[] = {
    { "kind", Kind::Text, &PluginReport::Notification::kind },
    { "lead", Kind::TextOrNull, &PluginReport::Notification::lead },
    { "message", Kind::Text, &PluginReport::Notification::message },
};

// Size is deduced from the table passed in, so memberCount follows when a row is added to that
// table.
template <int Size>
Field object(const char *key, bool PluginReport::*present, const Field (&members)[Size])
{
    return { key, Kind::Object, nullptr, nullptr, present, members, Size };
}

// One of the host's own texts.
Field own(const char *key, Kind kind, QString (*text)(const PluginReport &))
{
    return { key, kind, nullptr, nullptr, nullptr, nullptr, 0, text };
}

// The order matters twice: it is the order of the keys written, and the findings' order among
// themselves is their index in PluginReport::written: entry 0, metadata 1, notifications 2, plugin
// 3. A finding added here needs FindingCount raised with it. The notifications share the flag
// converted with the plug-in, so writeField() writes both or neither.
const Field reportFields[] = {
    object("entry", &PluginReport::hasEntry, entryFields),
    own("error", Kind::TextOrNull, [](const PluginReport &report) { return report.result.message(); }),
    own("file", Kind::File, [](const PluginReport &report) { return report.file; }),
    object("metadata", &PluginReport::hasMetaData, metadataFields),
    { "notifications", Kind::Notifications, nullptr, nullptr, &PluginReport::converted },
    { "ok", Kind::Boolean, [](const PluginReport &report) { return QJsonValue(report.ok()); } },
    object("plugin", &PluginReport::converted, pluginFields),
    own("reason", Kind::TextOrNull, [](const PluginReport &report) { return report.result.reasonKey(); }),
};

bool isFinding(const Field &field)
{
    return field.present != nullptr;
}

// How a finding's value opens: an object's members, or the list of notifications.
char opening(const Field &finding)
{
    return finding.kind == Kind::Object ? '{' : '[';
}

// The bytes of file in base64, which only a name with bytes that are not UTF-8 needs;
// undefined for others.
QJsonValue fileBytes(const QString &file)
{
    if (!FileName::hasEscapedBytes(file))
        return QJsonValue(QJsonValue::Undefined);
    return QString::fromLatin1(FileName::encode(file).toBase64());
}

// A member of one of the kinds of texts.
void writeText(IndentedJsonMembers &json, const char *key, Kind kind, const QString &value)
{
    if (kind == Kind::TextOrNull) {
        json.textOrNull(key, value);
        return;
    }
    if (kind == Kind::File) {
        json.text(key, FileName::displayed(value));
        // Written straight after "file", which keeps the byte order of the keys: "file" is a
        // prefix of "fileBytes", and "metadata" follows.
        if (const QJsonValue bytes = fileBytes(value); !bytes.isUndefined())
            json.text("fileBytes", bytes.toString());
        return;
    }
    json.text(key, value);
}

void writeScalar(IndentedJsonMembers &json, const char *key, Kind kind, const QJsonValue &value)
{
    switch (kind) {
    case Kind::Text:
    case Kind::TextOrNull:
    case Kind::File:
        writeText(json, key, kind, value.toString());
        break;
    case Kind::Boolean:
        json.boolean(key, value.toBool());
        break;
    case Kind::Number:
        json.number(key, value.toInt());
        break;
    case Kind::Strings:
        json.strings(key, fromJsonValue<QStringList>(value));
        break;
    // Both are handled by writeField() before it gets here; the cases keep the switch complete.
    case Kind::Object:
    case Kind::Notifications:
        break;
    }
}

// depth is that of the member holding the list. Its elements sit one level deeper and their
// members two, hence depth + 2.
void writeNotifications(QByteArray &out, const QVector<PluginReport::Notification> &notifications, int depth,
                        bool compact)
{
    const int count = int(notifications.size());
    for (int index = 0; index < count; ++index) {
        IndentedJsonMembers::appendListPunctuation(out, index, count, depth, compact);
        IndentedJsonMembers each(out, depth + 2, compact);
        for (const NotificationField &field : notificationFields)
            writeScalar(each, field.key, field.kind, notifications.at(index).*field.member);
        each.close();
    }
    // An index equal to count ends the list; for an empty list this is the one call made.
    IndentedJsonMembers::appendListPunctuation(out, count, count, depth, compact);
}

// The member, if the report has it; its value goes at json's depth.
void writeField(QByteArray &out, IndentedJsonMembers &json, const Field &field, const PluginReport &report)
{
    if (isFinding(field) && !(report.*field.present))
        return;
    // Objects and notifications have neither text nor get, so they have to be told apart before
    // the branches that call those.
    if (field.kind == Kind::Object) {
        json.key(field.key);
        // The nested writer appends to the same buffer as json, so the key has to be out before it
        // is made, and it has to be closed before json gets its next member.
        IndentedJsonMembers members(out, json.depth() + 1, json.compact());
        for (const Field *member = field.members; member != field.members + field.memberCount; ++member)
            writeField(out, members, *member, report);
        members.close();
    } else if (field.kind == Kind::Notifications) {
        json.key(field.key);
        writeNotifications(out, report.notifications, json.depth(), json.compact());
    } else if (field.text) {
        writeText(json, field.key, field.kind, field.text(report));
    } else if (const QJsonValue value = field.get(report); !value.isUndefined()) {
        writeScalar(json, field.key, field.kind, value);
    }
}

// A key missing from json reads as undefined, so its member is set to the type's default, not left
// as it was. Keys that the table lacks are passed over here; readFindings() refuses them at the
// top level alone.
void readObject(const Field *members, int count, const QJsonObject &json, PluginReport &report)
{
    for (const Field *member = members; member != members + count; ++member) {
        if (member->set)
            member->set(report, json.value(QLatin1String(member->key)));
    }
}

} // namespace

void ReportFields::write(QByteArray &out, const PluginReport &report, int depth)
{
    // Room for the findings, indented already, and for the host's own members: out grows once.
    qsizetype findings = 0;
    for (const QByteArray &each : report.written)
        findings += each.size();
    out.reserve(int(out.size() + findings + 1024));
    IndentedJsonMembers json(out, depth + 1);
    // Index into report.written, moved on at each finding, even one that is empty, so that it
    // stays in step with the table.
    int finding = 0;
    for (const Field &field : reportFields) {
        // With written filled, the findings come from there and the report's own fields for them
        // are not looked at; otherwise they are written from those fields.
        if (isFinding(field) && !report.written.isEmpty()) {
            const QByteArray &written = report.written.at(finding++);
            if (!written.isEmpty()) {
                json.key(field.key);
                // Copied as it is: indentFindings() must have been given the same depth as this
                // call, or the indentation won't match.
                out += written;
            }
            continue;
        }
        writeField(out, json, field, report);
    }
    json.close();
}

// Goes by the report's own fields and flags and does not look at written.
QByteArray ReportFields::compactFindings(const PluginReport &report)
{
    QByteArray out;
    IndentedJsonMembers json(out, 0, true);
    for (const Field &field : reportFields) {
        if (isFinding(field))
            writeField(out, json, field, report);
    }
    json.close();
    return out;
}

bool ReportFields::readFindings(const QJsonObject &json, PluginReport *report)
{
    // Counts the members that the table knows as findings. With {"entry":{},"extra":1} it ends at
    // 1 while json has 2 members, so the result is false.
    int known = 0;
    for (const Field &field : reportFields) {
        if (!isFinding(field) || !json.contains(QLatin1String(field.key)))
            continue;
        ++known;
        const QJsonValue value = json.value(QLatin1String(field.key));
        // A wrong type ends the reading at once, and findings set before it stay in the report:
        // after false the report may be half filled.
        if (opening(field) == '{' ? !value.isObject() : !value.isArray())
            return false;
        if (field.kind == Kind::Object) {
            report->*field.present = true;
            readObject(field.members, field.memberCount, value.toObject(), *report);
            continue;
        }
        // The elements are appended to those already there, so the report should start without
        // any. The flag converted is not set here but by the "plugin" object.
        for (const QJsonValue &each : value.toArray()) {
            PluginReport::Notification notification;
            for (const NotificationField &member : notificationFields)
                notification.*member.member = each.toObject().value(QLatin1String(member.key)).toString();
            report->notifications.append(notification);
        }
    }
    return known == json.size();
}

bool ReportFields::indentFindings(const QByteArray &compact, int depth, PluginReport *report)
{
    // Filled apart from the report, which is left untouched on failure. For "{}" it stays a list
    // of four empty findings, which write() still tells from an empty list.
    QVector<QByteArray> written(FindingCount);
    const char *text = compact.constData();
    const qsizetype size = compact.size();
    if (size < 2 || text[0] != '{' || text[size - 1] != '}')
        return false;
    // Each member's key names the next finding, in the table's order.
    int finding = 0;
    const Field *field = reportFields;
    const Field *const end = reportFields + std::size(reportFields);
    for (qsizetype at = 1; at < size - 1;) {
        // Each member after the first needs a comma, stepped over here. A comma before the closing
        // brace fails below, as no quote follows it.
        if (at > 1 && text[at++] != ',')
            return false;
        // Length of the key with both its quotes: 7 for "entry", so the name is the 5 bytes after
        // the first quote and the colon stands at at + 7.
        const qsizetype keyEnd = text[at] == '"' ? IndentedJsonMembers::stringEnd(text + at, size - at) : 0;
        if (keyEnd < 2 || text[at + keyEnd] != ':')
            return false;
        const std::string_view key(text + at + 1, size_t(keyEnd - 2));
        // The search goes on from the last match and never back, so a repeated key or one out of
        // order runs to the end and fails. Findings passed over still count: after "entry", a
        // "plugin" passes metadata and notifications, taking finding from 1 to 3.
        for (; field != end && (!isFinding(*field) || key != field->key); ++field)
            finding += isFinding(*field) ? 1 : 0;
        if (field == end)
            return false;
        at += keyEnd + 1;
        if (text[at] != opening(*field))
            return false;
        qsizetype used = 0;
        // The length given leaves out the object's closing brace. The value is indented for depth
        // + 1, the depth at which write() puts the members; used tells how far the compact text
        // was read.
        if (!IndentedJsonMembers::appendIndented(written[finding], text + at, size - 1 - at, depth + 1, &used))
            return false;
        at += used;
        ++field;
        ++finding;
    }
    report->written = written;
    return true;
}

bool ReportFields::hasFindingsOfSuccess(const PluginReport &report)
{
    // One flag, converted, stands for both the plug-in and its notifications.
    if (report.written.isEmpty())
        return report.hasMetaData && report.converted && report.hasEntry;
    int finding = 0;
    for (const Field &field : reportFields) {
        if (!isFinding(field))
            continue;
        // Only the objects are required: a missing list of notifications does not count against
        // success, though it still takes up its index.
        if (field.kind == Kind::Object && report.written.at(finding).isEmpty())
            return false;
        ++finding;
    }
    return true;
}

QString ReportFields::auxData(const EntryValues &entry, const QString &invalid)
{
    return entry.auxDataValid ? entry.auxData : invalid;
}

void ReportFields::insertFile(QJsonObject &json, const QString &file)
{
    // QJsonObject sorts its keys itself, so the order of these inserts doesn't affect the output.
    json.insert("file", FileName::displayed(file));
    if (const QJsonValue bytes = fileBytes(file); !bytes.isUndefined())
        json.insert("fileBytes", bytes);
}

} // namespace LumoHost
