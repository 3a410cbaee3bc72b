// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>

#include <QPluginLoader>
#include <QPointer>

namespace LumoPluginTestKit {

/**
 * A plug-in file loaded as a host loads it, for one test: its root object converted to
 * the contract by its identity string. The unload hints are cleared, so that unload()
 * really unmaps the file and a test sees what a reload does. The destructor releases the
 * plug-in object (if it still lives) and unloads.
 */
class LoadedPluginFile
{
public:
    /** Loads file and makes its plug-in object; api() is null when that failed. */
    explicit LoadedPluginFile(const QString &file);
    /** Releases the plug-in object, if it still lives, and unloads. */
    ~LoadedPluginFile();

    LoadedPluginFile(const LoadedPluginFile &) = delete;
    LoadedPluginFile &operator=(const LoadedPluginFile &) = delete;

    /** The plug-in object as the contract, or null. */
    LumoPluginAPI::IClientUIPluginAPI *api() const;
    /** The root object that qt_plugin_instance gave, or null once deleted. */
    QObject *root() const;
    /** Why loading failed, from Qt's loader. */
    QString errorString() const;
    /** Releases the plug-in object and unloads the file; true when Qt unloaded it. */
    bool unload();

private:
    QPluginLoader m_loader;
    QPointer<QObject> m_root;
};

} // namespace LumoPluginTestKit
