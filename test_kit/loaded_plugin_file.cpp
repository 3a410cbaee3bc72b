// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/loaded_plugin_file.h>

namespace LumoPluginTestKit {

LoadedPluginFile::LoadedPluginFile(const QString &file)
    : m_loader(file, LumoPluginHost::PluginLoader::Unloading::Allow)
{
    m_result = m_loader.load();
}

LoadedPluginFile::~LoadedPluginFile()
{
    unload();
}

LumoPluginAPI::IClientUIPluginAPI *LoadedPluginFile::api() const
{
    return m_loader.api();
}

QObject *LoadedPluginFile::root() const
{
    return m_loader.root();
}

QString LoadedPluginFile::errorString() const
{
    return m_result.message();
}

LumoPluginHost::Result LoadedPluginFile::result() const
{
    return m_result;
}

bool LoadedPluginFile::unload()
{
    // A host releases the plug-in object before it unloads it.
    if (LumoPluginAPI::IClientUIPluginAPI *plugin = api())
        plugin->Release();
    return m_loader.unload();
}

} // namespace LumoPluginTestKit
