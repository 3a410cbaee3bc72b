#pragma once

#include "plugin_report.h"

#include <QString>

namespace LumoHost {

/**
 * Drives one client-UI plug-in file through the host's sequence: read its metadata
 * without loading it, load it, convert its root object, hand it the host's
 * managers, build its UI and widget, read the home-page entry, release, unload.
 */
class PluginInspector
{
public:
    /** skinRoot resolves the entry's relative image paths; locale, when set, picks translations. */
    PluginInspector(QString skinRoot, QString locale);

    PluginReport inspect(const QString &file) const;

    /** The skin file that a plug-in's image path names, or empty when it is outside the skin or missing. */
    QString resolveSkinPath(const QString &path) const;

private:
    QString m_skinRoot;
    QString m_locale;
};

} // namespace LumoHost
