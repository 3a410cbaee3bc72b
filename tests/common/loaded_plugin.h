// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The module loaded from its file for one test, released and unloaded at the end of it.

#include <LumoPluginContract/plugin_api.h>

#include <QPluginLoader>
#include <QPointer>

struct LoadedPlugin
{
    LoadedPlugin() : loader(QString::fromUtf8(PLUGIN_FILE))
    {
        root = loader.instance();
        api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root);
    }
    // A host releases the plug-in object before it unloads it.
    ~LoadedPlugin()
    {
        if (auto *current = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root.data()))
            current->Release();
        if (loader.isLoaded())
            loader.unload();
    }

    QPluginLoader loader;
    QPointer<QObject> root;
    LumoPluginAPI::IClientUIPluginAPI *api = nullptr;
};
