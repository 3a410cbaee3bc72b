// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Resources: what stays mapped after an unload, and how the heap grows.

#include "check_registry.h"
#include "check_steps.h"
#include "check_support.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;
using LumoPluginTestKit::RecordingTarnManager;

// Each cycle loads the file, drives it through a host sequence and unloads it. A file that stays
// mapped fails at once, in whichever cycle it happens, while the heap is judged only after the
// last one.
const Check reload{"resources.reload", 3, Check::Continue,
    "real reload cycles with the unload hint cleared: the file, found by device and inode, stays mapped in none, "
    "and the heap grows by no more than 512 bytes a cycle",
    [](const QString &file) {
    const int cycles = 40;
    std::vector<std::size_t> heap;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        {
            // The inner block ends before the mapping and the heap are looked at, so the loader
            // and the manager are gone by then and neither counts as something the plug-in left
            // behind.
            LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
            if (!plugin.api())
                return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
            RecordingTarnManager main("main");
            LumoPluginTestKit::RunHostSequence(plugin.api(), {&main}, CheckSteps::observer());
            // Unloads while main still exists, so the manager outlives the code that was given it.
            if (!plugin.unload())
                return CheckResult::fail(QStringLiteral("Qt did not unload it"));
        }
        if (LumoPluginTestKit::IsMapped(file))
            return CheckResult::fail(QStringLiteral("still mapped after unload (cycle %1)").arg(cycle));
        // The first rounds go unsampled, so that what is allocated once and kept does not pass for
        // growth. If warmUpRounds were 10, the 40 cycles would give 30 samples, and that is the
        // count the failure message shows.
        if (cycle >= warmUpRounds)
            heap.push_back(heapInUse());
    }
    const double growth = heapGrowthPerRound(heap);
    // The limit itself still passes; only growth above it fails.
    return growth <= toleratedGrowthPerRound
               ? CheckResult::pass(QStringLiteral("%1 real reload cycles, the heap grew %2 bytes a cycle after the first %3")
                                       .arg(cycles)
                                       .arg(growth, 0, 'f', 0)
                                       .arg(warmUpRounds))
               : CheckResult::fail(QStringLiteral("the heap grew by %1 bytes a reload cycle over %2 cycles")
                                       .arg(growth, 0, 'f', 0)
                                       .arg(heap.size()));
}};

// Here the library stays loaded for all rounds and only the root object is made and deleted.
// Growth found here therefore comes from the object and its sequence, not from loading and
// unloading the file.
const Check sequenceHeap{"resources.sequence-heap", 3, Check::Continue,
    "no heap growth, by the same measure, from a host sequence followed by Release",
    [](const QString &file) {
    return withInstanceFunction(file, [](InstanceFunction instance) {
        RecordingTarnManager main("main");
        // One manager serves all 60 rounds, unlike in the reload check, where each cycle makes its
        // own. Calls recorded in it would pile up and be counted as the plug-in's growth.
        main.recording = false;
        const int rounds = 60;
        std::vector<std::size_t> heap;
        for (int round = 0; round < rounds; ++round) {
            CheckSteps::enter("qt_plugin_instance");
            QObject *root = instance();
            auto *api = qobject_cast<IClientUIPluginAPI *>(root);
            if (!api)
                return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
            LumoPluginTestKit::RunHostSequence(api, {&main}, CheckSteps::observer());
            CheckSteps::enter("delete");
            // Must come before the sample: a live object would be counted as heap in use. It also
            // makes the next round start from a new object instead of getting this one again.
            delete root;
            if (round >= warmUpRounds)
                heap.push_back(heapInUse());
        }
        const double growth = heapGrowthPerRound(heap);
        // Both messages give the samples taken as the number of sequences, so the warm-up rounds
        // are not in it.
        return growth <= toleratedGrowthPerRound
                   ? CheckResult::pass(QStringLiteral("the heap grew %1 bytes a sequence over %2 sequences "
                                                      "(allowed: %3)")
                                           .arg(growth, 0, 'f', 0)
                                           .arg(heap.size())
                                           .arg(toleratedGrowthPerRound, 0, 'f', 0))
                   : CheckResult::fail(QStringLiteral("the heap grew by %1 bytes a host sequence over %2 sequences "
                                                      "(allowed: %3)")
                                           .arg(growth, 0, 'f', 0)
                                           .arg(heap.size())
                                           .arg(toleratedGrowthPerRound, 0, 'f', 0));
    });
}};

} // namespace

const QVector<const Check *> &resourceChecks()
{
    // The order of the list is the order in which callers get the checks.
    static const QVector<const Check *> checks{&reload, &sequenceHeap};
    return checks;
}

} // namespace LumoHost
