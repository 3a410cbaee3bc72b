#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace LumoHost {

/** What the host found in one plug-in file: its metadata, its plug-in object and its entry. */
struct PluginReport
{
    QString file;
    bool ok = false;
    QString error;

    bool hasMetaData = false;
    QString iid;
    QString className;
    QStringList keys;
    QString qtVersion;
    bool debug = false;

    bool converted = false;
    QString pluginName;
    QString rightName;
    int managersTaken = 0;
    int mainManagerGetterCalls = 0;
    QString translation; // the .qm file installed for --lang, if any

    bool hasEntry = false;
    QString widgetName;
    QString title;
    QString description;
    QString imagePath1;
    QString imagePath2;
    QString resolvedImage1; // absolute path inside the skin root, empty when not found
    QString resolvedImage2;
    QString auxText1;
    QString auxText2;
    QString auxData; // "invalid" when the variant is, else its type and text
    bool auxFlag = false;
    bool hasView = false;
    bool hasIcon = false;
    bool hasAuxIcon1 = false;
    bool hasAuxIcon2 = false;

    QJsonObject toJson() const;
    QString toText() const;
};

} // namespace LumoHost
