// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "sandbox_p.h"

namespace LumoPluginHost {

const char Sandbox::LandlockAbiVariable[] = "LUMO_SANDBOX_LANDLOCK_ABI";

QString Sandbox::Protections::describe() const
{
    return enabled ? QStringLiteral("on") : QStringLiteral("off");
}

QJsonObject Sandbox::Protections::toJson() const
{
    return QJsonObject{{QStringLiteral("enabled"), enabled}};
}

Sandbox::Support Sandbox::probe()
{
    return Support();
}

Sandbox::Protections Sandbox::protections(const Settings &settings, const Support &)
{
    Protections in;
    in.enabled = settings.enabled;
    return in;
}

QStringList Sandbox::loadedLibraryFolders()
{
    return QStringList();
}

bool Sandbox::confine(const Settings &, const Support &)
{
    return true;
}

QStringList Sandbox::passedVariables()
{
    return QStringList();
}

} // namespace LumoPluginHost
