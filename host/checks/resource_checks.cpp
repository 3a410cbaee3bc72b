// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Resources: what stays mapped after an unload, and how the heap grows.

#include "check_registry.h"
#include "check_support.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;
using LumoPluginTestKit::RecordingTarnManager;

// A little growth is what services of the host may keep (notifications, say).
constexpr qint64 toleratedGrowth = 32 * 1024;

const Check reload{"resources.reload", 3, Check::Continue, [](const QString &file) {
    std::size_t afterWarmUp = 0;
    const int cycles = 40;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        {
            LumoPluginTestKit::LoadedPluginFile plugin(file);
            if (!plugin.api())
                return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
            RecordingTarnManager main("main");
            LumoPluginTestKit::RunHostSequence(plugin.api(), {&main});
            if (!plugin.unload())
                return CheckResult::fail(QStringLiteral("Qt did not unload it"));
        }
        if (LumoPluginTestKit::IsMapped(file))
            return CheckResult::fail(QStringLiteral("still mapped after unload (cycle %1)").arg(cycle));
        if (cycle == 9)
            afterWarmUp = heapInUse();
    }
    const qint64 growth = qint64(heapInUse()) - qint64(afterWarmUp);
    return growth < toleratedGrowth
               ? CheckResult::pass(
                   QStringLiteral("%1 real reload cycles, heap grew %2 bytes after the first 10").arg(cycles).arg(growth))
               : CheckResult::fail(QStringLiteral("the heap grew by %1 bytes over 30 reload cycles").arg(growth));
}};

const Check sequenceHeap{"resources.sequence-heap", 3, Check::Continue, [](const QString &file) {
    QLibrary library;
    if (const QString problem = loadAsHost(file, library); !problem.isEmpty())
        return CheckResult::fail(problem);
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    if (!instance)
        return CheckResult::fail(QStringLiteral("no qt_plugin_instance"));
    std::size_t afterWarmUp = 0;
    RecordingTarnManager main("main");
    main.recording = false;
    for (int round = 0; round < 60; ++round) {
        QObject *root = instance();
        auto *api = qobject_cast<IClientUIPluginAPI *>(root);
        if (!api)
            return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
        LumoPluginTestKit::RunHostSequence(api, {&main});
        delete root;
        if (round == 9)
            afterWarmUp = heapInUse();
    }
    const qint64 growth = qint64(heapInUse()) - qint64(afterWarmUp);
    return growth < toleratedGrowth
               ? CheckResult::pass(QStringLiteral("heap grew %1 bytes over 50 sequences").arg(growth))
               : CheckResult::fail(QStringLiteral("the heap grew by %1 bytes over 50 host sequences").arg(growth));
}};

} // namespace

const QVector<const Check *> &resourceChecks()
{
    static const QVector<const Check *> checks{&reload, &sequenceHeap};
    return checks;
}

} // namespace LumoHost
