// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "qt_meta_data_p.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonValue>

namespace LumoPluginHost {

namespace {

// The integer keys of the CBOR map, as Qt's plug-in metadata numbers them.
enum Key : qint64 { QtVersion = 0, Requirements = 1, Iid = 2, ClassName = 3, MetaData = 4, Uri = 5, IsDebug = 6 };

QString keyName(qint64 key)
{
    switch (key) {
#if QT_VERSION_MAJOR >= 6
    case QtVersion:
        return QStringLiteral("version");
    case Requirements:
        return QStringLiteral("archlevel");
    case IsDebug:
        return QStringLiteral("debug");
#endif
    case Iid:
        return QStringLiteral("IID");
    case ClassName:
        return QStringLiteral("className");
    case MetaData:
        return QStringLiteral("MetaData");
    case Uri:
        return QStringLiteral("URI");
    default:
        return QString();
    }
}

// The header: a format byte, the Qt major and minor version, the requirements.
struct Header
{
    int format;
    int major;
    int minor;
    int requirements;
};

} // namespace

QJsonObject QtMetaData::toJson(const QByteArray &bytes)
{
#if QT_VERSION_MAJOR < 6
    // Builds before Qt 5.13 wrote binary JSON, which Qt 5 still reads as it is.
    if (bytes.startsWith("qbjs")) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        return QJsonDocument::fromBinaryData(bytes).object();
        QT_WARNING_POP
    }
    const int newestFormat = 0;
#else
    const int newestFormat = 1;
#endif
    if (bytes.size() < 4)
        return QJsonObject();
    const Header header{uchar(bytes[0]), uchar(bytes[1]), uchar(bytes[2]), uchar(bytes[3])};
    if (header.format > newestFormat)
        return QJsonObject();
    QCborParserError error;
    const QCborValue map = QCborValue::fromCbor(bytes.mid(4), &error);
    if (error.error != QCborError::NoError || !map.isMap())
        return QJsonObject();

    QJsonObject object;
    for (auto it = map.toMap().constBegin(); it != map.toMap().constEnd(); ++it) {
        const QString name = it.key().isInteger() ? keyName(it.key().toInteger()) : it.key().toString();
        if (!name.isEmpty())
            object.insert(name, it.value().toJsonValue());
    }
    // The header's facts stand over the map's.
    object.insert(QStringLiteral("version"), header.major << 16 | header.minor << 8);
#if QT_VERSION_MAJOR >= 6
    // Format 1 keeps the debug flag in the top bit and the processor level below it;
    // format 0 had the flag in the low bit and AVX2, AVX-512 in the next two.
    if (header.format >= 1) {
        object.insert(QStringLiteral("debug"), (header.requirements & 0x80) != 0);
        object.insert(QStringLiteral("archlevel"), header.requirements & 0x7f);
    } else {
        object.insert(QStringLiteral("debug"), (header.requirements & 1) != 0);
        object.insert(QStringLiteral("archlevel"), header.requirements & 4 ? 4 : header.requirements & 2 ? 3 : 0);
    }
#else
    object.insert(QStringLiteral("debug"), (header.requirements & 1) != 0);
    object.insert(QStringLiteral("archreq"), header.requirements);
#endif
    return object;
}

} // namespace LumoPluginHost
