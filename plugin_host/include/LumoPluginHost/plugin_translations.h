// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

namespace LumoPluginHost {

/**
 * A plug-in's shipped translations, installed into the application while the object
 * lives. A plug-in ships them beside its file, in translations/, named after its key and
 * the locale: for the key AlarmManagerUI in German, translations/AlarmManagerUI_de.qm
 * (lumo_add_client_ui_plugin builds them so).
 */
class PluginTranslations
{
public:
    PluginTranslations();
    /** Removes what install() installed. */
    ~PluginTranslations();
    PluginTranslations(const PluginTranslations &) = delete;
    PluginTranslations &operator=(const PluginTranslations &) = delete;

    /** The folder in which the plug-in at pluginFile ships its translations. */
    static QString folder(const QString &pluginFile);

    /**
     * Installs the best translation for locale of each key (as QTranslator::load picks
     * one: de_DE, then de); the .qm files installed, empty when the plug-in ships none. A
     * key names a file of the folder only: one of letters, digits, '_', '-' and '.', not
     * starting with '.'; another key names none.
     */
    QStringList install(const QString &pluginFile, const QStringList &keys, const QLocale &locale);
    /** The .qm files installed so far. */
    QStringList files() const;
    /** Removes every translation installed. */
    void remove();

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace LumoPluginHost
