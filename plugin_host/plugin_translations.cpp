// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_translations.h>

#include "logging_p.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

namespace LumoPluginHost {

namespace {

// Accepts ASCII letters, digits, "_", "-" and "." only. "clock_2" passes; "a/b" fails at the
// slash, "../x" at its leading dot, and an empty key at once.
bool isFileKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : key) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                             || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                             || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

PluginTranslations::PluginTranslations() = default;

PluginTranslations::~PluginTranslations()
{
    remove();
}

QString PluginTranslations::folder(const QString &pluginFile)
{
    // The folder beside the plug-in: "/opt/p/libx.so" gives "/opt/p/translations".
    return QFileInfo(pluginFile).absolutePath() + QStringLiteral("/translations");
}

// Returns the files added by this call alone, while files() gives those of earlier calls too. A
// key without a matching translation is skipped silently.
QStringList PluginTranslations::install(const QString &pluginFile, const QStringList &keys, const QLocale &locale)
{
    QStringList installed;
    const QString dir = folder(pluginFile);
    for (const QString &key : keys) {
        // The key names a file in the folder, and nothing else: no other folder, no
        // resource (":name"), no hidden file.
        if (!isFileKey(key))
            continue;
        auto translator = std::make_unique<QTranslator>();
        // The locale's languages are tried from specific to general: for "clock" and de_DE,
        // "clock_de_DE.qm" comes before "clock_de.qm".
        if (!translator->load(locale, key, QStringLiteral("_"), dir))
            continue;
        if (!QCoreApplication::installTranslator(translator.get()))
            continue;
        qCDebug(lcPluginHost, "installed %s", qPrintable(translator->filePath()));
        installed << translator->filePath();
        // The application keeps a bare pointer and does not own the translator, so it must live
        // here until remove(). The path is read above, before the move empties the pointer.
        m_translators.push_back(std::move(translator));
    }
    return installed;
}

QStringList PluginTranslations::files() const
{
    QStringList files;
    for (const auto &translator : m_translators)
        files << translator->filePath();
    return files;
}

void PluginTranslations::remove()
{
    // Each translator is taken out of the application before clear() deletes it. A second call
    // finds the list empty and does nothing, so the destructor may follow an explicit remove().
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
}

} // namespace LumoPluginHost
