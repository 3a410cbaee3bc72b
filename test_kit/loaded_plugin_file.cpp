// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/loaded_plugin_file.h>

namespace LumoPluginTestKit {

LoadedPluginFile::LoadedPluginFile(const QString &file) : m_loader(file)
{
    m_loader.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    m_root = m_loader.instance();
}

LoadedPluginFile::~LoadedPluginFile()
{
    unload();
}

LumoPluginAPI::IClientUIPluginAPI *LoadedPluginFile::api() const
{
    return qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(m_root.data());
}

QObject *LoadedPluginFile::root() const
{
    return m_root.data();
}

QString LoadedPluginFile::errorString() const
{
    return m_loader.errorString();
}

bool LoadedPluginFile::unload()
{
    // A host releases the plug-in object before it unloads it.
    if (LumoPluginAPI::IClientUIPluginAPI *plugin = api())
        plugin->Release();
    return m_loader.isLoaded() && m_loader.unload();
}

} // namespace LumoPluginTestKit
