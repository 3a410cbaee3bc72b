#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/** Checks of a plug-in file that need no loading of its code. */
namespace LumoPluginTestKit {

/** The functions that file exports, sorted (read with binutils' nm); empty if nm fails. */
QStringList ExportedFunctions(const QString &file);

/** The file's plug-in metadata (IID, className, version, debug, MetaData), read without loading it. */
QJsonObject MetaData(const QString &file);

/** Whether file is mapped into this process. */
bool IsMapped(const QString &file);

} // namespace LumoPluginTestKit
