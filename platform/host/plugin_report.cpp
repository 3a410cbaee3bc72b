/*
 * Renders a filled-in PluginReport in two forms: a JSON object for programs and an indented text
 * for people. Both start from the file and then add the metadata, plug-in and entry groups, each
 * only when its own flag is set, so a group that was not reached is left out rather than shown
 * with default values. The flags are tested independently, and neither form changes the report.
 */
#include "plugin_report.h"

#include <QJsonArray>
#include <QTextStream>

namespace LumoHost {

namespace {
// Turns empty text into JSON null, so a reader can tell "nothing there" from a real value; a null
// QString counts as empty too.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}
} // namespace

QJsonObject PluginReport::toJson() const
{
    // These three keys are present whatever the flags say, so a reader can rely on them; error is
    // null when its text is empty, regardless of ok.
    QJsonObject json{{"file", file}, {"ok", ok}, {"error", orNull(error)}};
    if (hasMetaData) {
        json.insert("metadata", QJsonObject{{"IID", iid},
                                            {"className", className},
                                            {"keys", QJsonArray::fromStringList(keys)},
                                            {"qtVersion", qtVersion},
                                            {"debug", debug}});
    }
    if (converted) {
        json.insert("plugin", QJsonObject{{"name", pluginName},
                                          {"rightName", rightName},
                                          {"managersTaken", managersTaken},
                                          {"mainManagerGetterCalls", mainManagerGetterCalls},
                                          {"translation", orNull(translation)}});
    }
    // The image paths stay as the plug-in gave them, even when empty, while a resolved path that
    // was not found becomes null.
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
    QString text;
    // The stream writes into text through a pointer, so text has to be declared first and outlive
    // it.
    QTextStream out(&text);
    auto yesNo = [](bool value) { return value ? "yes" : "no"; };
    // The quotes keep empty text visible as "" and show stray spaces at the ends; quotes inside
    // the value are not escaped.
    auto quoted = [](const QString &value) { return QLatin1Char('"') + value + QLatin1Char('"'); };

    out << "Plug-in " << file << "\n";
    if (hasMetaData) {
        out << "  IID:             " << iid << "\n"
            << "  Class name:      " << className << "\n"
            << "  Keys:            " << keys.join(", ") << "\n"
            << "  Qt version:      " << qtVersion << " (" << (debug ? "debug" : "release") << ")\n";
    }
    if (converted) {
        out << "  Plug-in name:    " << pluginName << "\n"
            << "  Right name:      " << rightName << "\n"
            << "  Managers taken:  " << managersTaken << "\n";
        if (!translation.isEmpty())
            out << "  Translation:     " << translation << "\n";
    }
    // The resolved paths are not printed, only their absence: "a.png" with an empty resolvedImage1
    // gives "a.png (not found in the skin)". The getter-call count is printed only with an entry,
    // whereas toJson puts it in the plug-in group.
    if (hasEntry) {
        out << "  Home-page entry:\n"
            << "    Widget name:   " << widgetName << "\n"
            << "    Title:         " << quoted(title) << "\n"
            << "    Description:   " << quoted(description) << "\n"
            << "    Image 1:       " << imagePath1
            << (resolvedImage1.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Image 2:       " << imagePath2
            << (resolvedImage2.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Aux texts:     " << quoted(auxText1) << ", " << quoted(auxText2) << "\n"
            << "    Aux data:      " << auxData << "\n"
            << "    Aux flag:      " << (auxFlag ? "true" : "false") << "\n"
            << "    View:          " << yesNo(hasView) << "\n"
            << "    Icons:         " << yesNo(hasIcon) << ", aux " << yesNo(hasAuxIcon1) << ", "
            << yesNo(hasAuxIcon2) << "\n"
            << "  Main manager:    " << mainManagerGetterCalls << " getter calls\n";
    }
    // Printed last and only on failure, after whatever groups were filled before it.
    if (!ok)
        out << "  Error:           " << error << "\n";
    return text;
}

} // namespace LumoHost
