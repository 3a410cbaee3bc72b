// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_report.h"

#include <QJsonArray>
#include <QTextStream>

namespace LumoHost {

namespace {

// Carries one plug-in's findings to JSON and back, and to a text report for people. The flags
// hasMetaData, converted and hasEntry steer all three methods: toJson() and toText() write a
// section when its flag is set, and fromJson() sets the flag when it finds the section's key. The
// two helpers here are a pair: orNull() writes an empty string as JSON null, and text() reads null
// back as an empty string. Text from the plug-in goes into the JSON as it is, while toText()
// passes it through escapeControls().
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A missing key or a value of another type also gives an empty string, without an error, so
// fromJson() has to check for itself the keys that it cannot do without.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// A plug-in's text on one line of the text report: control characters (line breaks,
// terminal escapes) written as escapes, so that no plug-in can forge report lines.
QString escapeControls(const QString &text)
{
    QString line;
    for (const QChar c : text) {
        // The backslash has to be doubled for the output to stay unambiguous: a line break is
        // written as \n, and a backslash followed by the letter n as \\n.
        if (c == QLatin1Char('\\'))
            line += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            line += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            line += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

QJsonObject PluginReport::toJson() const
{
    // A successful report has null for both reason and error; fromJson() refuses one in which
    // these disagree with ok.
    QJsonObject json{{"file", file}, {"ok", ok}, {"reason", orNull(reason)}, {"error", orNull(error)}};
    // A section that was not reached is left out, not written empty, because the mere presence of
    // its key sets the flag again in fromJson().
    if (hasMetaData) {
        json.insert("metadata", QJsonObject{{"IID", iid},
                                            {"className", className},
                                            {"keys", QJsonArray::fromStringList(keys)},
                                            {"qtVersion", qtVersion},
                                            {"debug", debug}});
    }
    // mainManagerGetterCalls travels in this section, although toText() prints it under the entry.
    if (converted) {
        json.insert("plugin", QJsonObject{{"name", pluginName},
                                          {"rightName", rightName},
                                          {"managersTaken", managersTaken},
                                          {"mainManagerGetterCalls", mainManagerGetterCalls},
                                          {"translation", orNull(translation)}});
    }
    // The view and the icons are recorded only as present or not. A null resolved image stands for
    // one that was not found, and is what makes toText() add its note.
    if (hasEntry) {
        json.insert("entry", QJsonObject{{"widgetName", widgetName},
                                         {"title", title},
                                         {"description", description},
                                         {"imagePath1", imagePath1},
                                         {"imagePath2", imagePath2},
                                         {"resolvedImage1", orNull(resolvedImage1)},
                                         {"resolvedImage2", orNull(resolvedImage2)},
                                         {"auxText1", auxText1},
                                         {"auxText2", auxText2},
                                         {"auxData", auxData},
                                         {"auxFlag", auxFlag},
                                         {"view", hasView},
                                         {"icon", hasIcon},
                                         {"auxIcon1", hasAuxIcon1},
                                         {"auxIcon2", hasAuxIcon2}});
    }
    return json;
}

QString PluginReport::toText() const
{
    // This local hides the helper text() for the rest of the method.
    QString text;
    QTextStream out(&text);
    auto yesNo = [](bool value) { return value ? "yes" : "no"; };
    // The quotes make an empty text, or one with spaces at its ends, visible in the report.
    auto quoted = [](const QString &value) { return QLatin1Char('"') + escapeControls(value) + QLatin1Char('"'); };

    out << "Plug-in " << escapeControls(file) << "\n";
    if (hasMetaData) {
        // The keys are joined first and escaped afterwards, so a line break inside a key cannot
        // split the list over two lines.
        out << "  IID:             " << escapeControls(iid) << "\n"
            << "  Class name:      " << escapeControls(className) << "\n"
            << "  Keys:            " << escapeControls(keys.join(", ")) << "\n"
            << "  Qt version:      " << qtVersion << " (" << (debug ? "debug" : "release") << ")\n";
    }
    if (converted) {
        out << "  Plug-in name:    " << escapeControls(pluginName) << "\n"
            << "  Right name:      " << escapeControls(rightName) << "\n"
            << "  Managers taken:  " << managersTaken << "\n";
        if (!translation.isEmpty())
            out << "  Translation:     " << escapeControls(translation) << "\n";
    }
    if (hasEntry) {
        // The image lines show the path as the plug-in gave it; the note depends on the resolved
        // path alone, so an empty image path gets it too.
        out << "  Home-page entry:\n"
            << "    Widget name:   " << escapeControls(widgetName) << "\n"
            << "    Title:         " << quoted(title) << "\n"
            << "    Description:   " << quoted(description) << "\n"
            << "    Image 1:       " << escapeControls(imagePath1)
            << (resolvedImage1.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Image 2:       " << escapeControls(imagePath2)
            << (resolvedImage2.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Aux texts:     " << quoted(auxText1) << ", " << quoted(auxText2) << "\n"
            << "    Aux data:      " << escapeControls(auxData) << "\n"
            << "    Aux flag:      " << (auxFlag ? "true" : "false") << "\n"
            << "    View:          " << yesNo(hasView) << "\n"
            << "    Icons:         " << yesNo(hasIcon) << ", aux " << yesNo(hasAuxIcon1) << ", "
            << yesNo(hasAuxIcon2) << "\n"
            << "  Main manager:    " << mainManagerGetterCalls << " getter calls\n";
    }
    // Comes last and depends on no section, so a failed plug-in shows whatever was found before
    // the failure and then the error.
    if (!ok)
        out << "  Error:           " << escapeControls(error) << " (" << reason << ")\n";
    return text;
}

bool PluginReport::fromJson(const QJsonObject &json, const QString &file, PluginReport *report)
{
    // The report must be about the file that was asked for, compared as an exact string. ok must
    // be a real boolean, since toBool() would quietly read a missing or mistyped value as a
    // failure.
    if (json.value("file").toString() != file || !json.value("ok").isBool())
        return false;
    // Everything is read into a local report that is assigned at the very end, so a refusal leaves
    // *report as it was.
    PluginReport parsed;
    parsed.file = file;
    parsed.ok = json.value("ok").toBool();
    parsed.reason = text(json, "reason");
    parsed.error = text(json, "error");
    // Success needs both texts empty, and failure needs both filled. With ok false, a reason but
    // no error, the second comparison is false against true and the report is refused.
    if (parsed.ok != parsed.reason.isEmpty() || parsed.ok != parsed.error.isEmpty())
        return false;
    // A report of success has everything that a success reads.
    if (parsed.ok && (!json.value("metadata").isObject() || !json.value("plugin").isObject() || !json.value("entry").isObject()))
        return false;

    // In a failed report the sections are optional and their type is not checked: a value that is
    // no object reads as an empty one, which sets the flag and leaves the fields empty.
    if (json.contains("metadata")) {
        const QJsonObject metadata = json.value("metadata").toObject();
        parsed.hasMetaData = true;
        parsed.iid = text(metadata, "IID");
        parsed.className = text(metadata, "className");
        // A value that is no array gives no keys, and an element that is no string gives an empty
        // key.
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
        // toInt() gives 0 when the count is missing or is not a whole number.
        parsed.managersTaken = plugin.value("managersTaken").toInt();
        parsed.mainManagerGetterCalls = plugin.value("mainManagerGetterCalls").toInt();
        parsed.translation = text(plugin, "translation");
    }
    if (json.contains("entry")) {
        const QJsonObject entry = json.value("entry").toObject();
        parsed.hasEntry = true;
        parsed.widgetName = text(entry, "widgetName");
        parsed.title = text(entry, "title");
        parsed.description = text(entry, "description");
        parsed.imagePath1 = text(entry, "imagePath1");
        parsed.imagePath2 = text(entry, "imagePath2");
        parsed.resolvedImage1 = text(entry, "resolvedImage1");
        parsed.resolvedImage2 = text(entry, "resolvedImage2");
        parsed.auxText1 = text(entry, "auxText1");
        parsed.auxText2 = text(entry, "auxText2");
        parsed.auxData = text(entry, "auxData");
        parsed.auxFlag = entry.value("auxFlag").toBool();
        parsed.hasView = entry.value("view").toBool();
        parsed.hasIcon = entry.value("icon").toBool();
        parsed.hasAuxIcon1 = entry.value("auxIcon1").toBool();
        parsed.hasAuxIcon2 = entry.value("auxIcon2").toBool();
    }
    *report = parsed;
    return true;
}

} // namespace LumoHost
