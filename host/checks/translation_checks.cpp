// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The translations a plug-in ships beside its file.

#include "check_registry.h"
#include "check_support.h"

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/plugin_translations.h>

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace LumoHost {

namespace {

// Takes the entry's texts once without a translator as the baseline, then runs a new sequence
// under each .qm file and compares. A plug-in that ships no such file passes.
const Check shipped{"translations.shipped", 3, Check::Continue,
    "each .qm named after the plug-in's key changes the entry's texts",
    [](const QString &file) {
    const QString key = LumoPluginHost::PluginFile(file).key();
    const QDir dir(LumoPluginHost::PluginTranslations::folder(file));
    // With the key "clock" this matches "clock_de.qm" but not "clock.qm". An empty key would match
    // any name that starts with an underscore, so the next test turns it away.
    const QStringList qmFiles = dir.entryList({key + QStringLiteral("_*.qm")}, QDir::Files);
    if (key.isEmpty() || qmFiles.isEmpty())
        return CheckResult::pass(QStringLiteral("ships no translations"));
    LumoPluginTestKit::HostSequenceResult source;
    if (const QString problem = freshSequence(file, &source); !problem.isEmpty())
        return CheckResult::fail(problem);
    for (const QString &qm : qmFiles) {
        QTranslator translator;
        if (!translator.load(dir.filePath(qm)))
            return CheckResult::fail(QStringLiteral("%1 does not load").arg(qm));
        // Installed before the sequence, which asks for the texts, and removed right after it, so
        // that each file is compared on its own and not on top of the one before.
        QCoreApplication::installTranslator(&translator);
        LumoPluginTestKit::HostSequenceResult translated;
        freshSequence(file, &translated);
        QCoreApplication::removeTranslator(&translator);
        // One changed text of the two is enough to pass.
        if (translated.entry.title == source.entry.title && translated.entry.description == source.entry.description)
            return CheckResult::fail(QStringLiteral("%1 changes neither the title nor the description").arg(qm));
    }
    return CheckResult::pass(QStringLiteral("%1 change the entry's texts").arg(qmFiles.join(QStringLiteral(", "))));
}};

} // namespace

const QVector<const Check *> &translationChecks()
{
    static const QVector<const Check *> checks{&shipped};
    return checks;
}

} // namespace LumoHost
