// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library; not part of the API.

#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace LumoPluginHost {

/**
 * Qt's plug-in metadata, turned into the object that QPluginLoader::metaData() of this Qt
 * gives for the same bytes, from bytes that the host's own reader read: nothing is mapped
 * or loaded, so a file cut while it is read costs no signal.
 */
class QtMetaData final
{
public:
    /**
     * The metadata of bytes as ElfFile::qtMetaData() gives them: IID, className, MetaData
     * and the rest of the CBOR map, with version and debug from the header (and archreq
     * on Qt 5, archlevel on Qt 6). Empty when this Qt would read nothing from them: a
     * header of a newer format, CBOR that does not parse or is no map.
     */
    static QJsonObject toJson(const QByteArray &bytes);
};

} // namespace LumoPluginHost
