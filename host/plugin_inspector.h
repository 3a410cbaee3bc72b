// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/skin_resolver.h>
#include <LumoPluginHost/step_observer.h>

#include <QString>
#include <QStringList>

namespace LumoPluginAPI {
class IClientUIPluginAPI;
}

namespace LumoHost {

/**
 * Drives one client-UI plug-in file through the host's sequence, in this process: read its
 * metadata without loading it, load it, convert its root object, hand it the host's
 * managers, build its UI and widget, read the home-page entry, release, unload.
 */
class PluginInspector
{
public:
    /**
     * skinRoots resolve the entry's relative image paths, in order; locale, when set, picks
     * translations; onStep, when set, hears of every step.
     */
    PluginInspector(const QStringList &skinRoots, QString locale, LumoPluginHost::StepObserver onStep = {});

    PluginReport inspect(const QString &file) const;

    /**
     * Fills report's metadata fields (IID, class name, keys, Qt version, debug) from what
     * file read without running any of its code; nothing when it read none. A host that
     * words the report of a child that crashed, hung or exited can call it too, as the
     * metadata does not depend on how far the plug-in's code got.
     */
    static void readMetaData(const LumoPluginHost::PluginFile &file, PluginReport &report);

private:
    void step(const char *name) const;
    void drive(LumoPluginAPI::IClientUIPluginAPI *api, PluginReport &report) const;

    LumoPluginHost::SkinResolver m_skin;
    QString m_locale;
    LumoPluginHost::StepObserver m_onStep;
};

} // namespace LumoHost
