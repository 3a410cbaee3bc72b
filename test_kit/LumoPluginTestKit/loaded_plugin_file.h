// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginHost/plugin_loader.h>

namespace LumoPluginTestKit {

/**
 * A plug-in file loaded as a host loads it, for one test, by LumoPluginHost::PluginLoader:
 * checked, loaded with every symbol resolved, its root object converted to the contract
 * by its identity string. Unloading is allowed, so that unload() really unmaps the file
 * and a test sees what a reload does. The destructor releases the plug-in object (if it
 * still lives) and unloads.
 */
class LoadedPluginFile
{
public:
    /**
     * Loads file and makes its plug-in object; api() is null when that failed. onStep, when
     * given, hears each stage of loading, and "Release" and "unload" later.
     */
    explicit LoadedPluginFile(const QString &file, LumoPluginHost::StepObserver onStep = {});
    /** Releases the plug-in object, if it still lives, and unloads. */
    ~LoadedPluginFile();

    LoadedPluginFile(const LoadedPluginFile &) = delete;
    LoadedPluginFile &operator=(const LoadedPluginFile &) = delete;

    /** The plug-in object as the contract, or null. */
    LumoPluginAPI::IClientUIPluginAPI *api() const;
    /** The root object that qt_plugin_instance gave, or null once deleted. */
    QObject *root() const;
    /** Why loading failed, in one line; empty when it did not. */
    QString errorString() const;
    /** Why loading failed, with its reason; success when it did not. */
    LumoPluginHost::Result result() const;
    /** Releases the plug-in object and unloads the file; true when Qt unloaded it. */
    bool unload();

private:
    LumoPluginHost::PluginLoader m_loader;
    LumoPluginHost::StepObserver m_onStep;
    LumoPluginHost::Result m_result;
};

} // namespace LumoPluginTestKit
