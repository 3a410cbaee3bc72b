// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "check_support.h"

#include "check_steps.h"
#include "gui_library_hint.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator, which the C library's statistics do not see.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace LumoHost {

using namespace LumoPluginTestKit;

// The tests follow the order of the host's calls and the first problem wins, since later ones may
// only be its consequence: without a UI object there is no widget either.
QString sequenceProblem(const HostSequenceResult &result, int managers)
{
    if (result.uiBeforeCreateUI)
        return QStringLiteral("GetUI gave a UI object before CreateUI");
    // Too many taken is as wrong as too few, as a manager counted twice would be.
    if (result.managersTaken != managers)
        return QStringLiteral("AddResourceManager took %1 of %2 distinct managers").arg(result.managersTaken).arg(managers);
    if (!result.uiBuilt)
        return QStringLiteral("GetUI gave no UI object after CreateUI");
    if (!result.widgetBuilt)
        return QStringLiteral("GetWidget gave no widget");
    if (!result.widgetStable)
        return QStringLiteral("a second GetWidget gave another widget");
    if (!result.foundByName)
        return QStringLiteral("FindWidget by the widget's own name did not find it");
    if (!result.entryStable)
        return QStringLiteral("a descriptor value changed from one read to the next");
    if (!result.releasedRefusesManagers)
        return QStringLiteral("AddResourceManager after Release took a manager");
    return QString();
}

QString freshSequence(const QString &file, HostSequenceResult *out)
{
    LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
    if (!plugin.api())
        return QStringLiteral("no client-UI plug-in object: %1").arg(plugin.result().message());
    RecordingManager settings("settings", "HostSettings");
    RecordingTarnManager main("main");
    RecordingDeviceFunctionManager device("device");
    const HostSequenceResult result = RunHostSequence(plugin.api(), {&settings, &main, &device}, CheckSteps::observer());
    // The caller gets the result even when a problem is returned, but out stays untouched when
    // there was no plug-in object to run.
    if (out)
        *out = result;
    // The number must match the managers handed to RunHostSequence above.
    return sequenceProblem(result, 3);
}

QString loadCode(LumoPluginHost::PluginLoader &loader)
{
    // The observer has to be in place before the load, so that a failure while loading can name
    // its step.
    loader.setStepObserver(CheckSteps::observer());
    const LumoPluginHost::Result loaded = loader.loadLibrary();
    return loaded ? QString() : GuiLibraryHint::addTo(loaded.message());
}

CheckResult withInstanceFunction(const QString &file, const std::function<CheckResult(InstanceFunction)> &check)
{
    // The loader lives until this function returns, so check must be done with the function and
    // the objects it made by then.
    LumoPluginHost::PluginLoader loader(file);
    if (const QString problem = loadCode(loader); !problem.isEmpty())
        return CheckResult::fail(problem);
    const InstanceFunction instance = loader.instanceFunction();
    if (!instance)
        return CheckResult::fail(QStringLiteral("no qt_plugin_instance"));
    return check(instance);
}

std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks that were taken with mmap; hblkhd adds them, so that large
    // allocations count as well.
    return info.uordblks + info.hblkhd; // blocks taken with mmap too
#endif
}

double heapGrowthPerRound(const std::vector<std::size_t> &samples)
{
    const double count = double(samples.size());
    // With a single sample the variance below would be 0, and the slope a division by zero.
    if (samples.size() < 2)
        return 0;
    const double meanRound = (count - 1) / 2;
    double meanHeap = 0;
    for (const std::size_t heap : samples)
        meanHeap += double(heap) / count;
    double covariance = 0, variance = 0;
    for (std::size_t round = 0; round < samples.size(); ++round) {
        covariance += (double(round) - meanRound) * (double(samples[round]) - meanHeap);
        variance += (double(round) - meanRound) * (double(round) - meanRound);
    }
    // Neither sum is divided by the count, as it would cancel out. Samples of 1000, 1100 and 1200
    // have mean round 1 and mean heap 1100, so covariance 200 over variance 2 gives 100 bytes a
    // round.
    return covariance / variance;
}

} // namespace LumoHost
