// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"

#include <QString>

#include <functional>

namespace LumoHost {

/**
 * Drives one client-UI plug-in file through the host's sequence: read its metadata
 * without loading it, load it, convert its root object, hand it the host's
 * managers, build its UI and widget, read the home-page entry, release, unload.
 */
class PluginInspector
{
public:
    /** Told the name of each step (an operation of the contract, mostly) before it runs. */
    using StepObserver = std::function<void(const char *step)>;

    /**
     * skinRoot resolves the entry's relative image paths; locale, when set, picks
     * translations; onStep, when set, hears of every step.
     */
    PluginInspector(QString skinRoot, QString locale, StepObserver onStep = StepObserver());

    PluginReport inspect(const QString &file) const;

    /** The skin file that a plug-in's image path names, or empty when it is outside the skin or missing. */
    QString resolveSkinPath(const QString &path) const;

    /** Tells the observer that step begins. */
    void step(const char *name) const;

private:
    QString m_skinRoot;
    QString m_locale;
    StepObserver m_onStep;
};

} // namespace LumoHost
