// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/loaded_plugin_file.h>

#include <utility>

namespace LumoPluginTestKit {

// Holds a plug-in file loaded for the life of one object: the constructor loads it at once and
// keeps the outcome for result() and errorString(), and the destructor goes through unload(),
// which releases the plug-in object first.
LoadedPluginFile::LoadedPluginFile(const QString &file, LumoPluginHost::StepObserver onStep)
    : m_loader(file, LumoPluginHost::PluginLoader::Unloading::Allow)
    , m_onStep(std::move(onStep))
{
    // Set before load(), or the observer would miss the loading steps.
    m_loader.setStepObserver(m_onStep);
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
    if (LumoPluginAPI::IClientUIPluginAPI *plugin = api()) {
        if (m_onStep)
            m_onStep("Release");
        plugin->Release();
    }
    // Announced only for a loaded file, though the loader is asked to unload either way.
    if (m_onStep && m_loader.isLoaded())
        m_onStep("unload");
    return m_loader.unload();
}

} // namespace LumoPluginTestKit
