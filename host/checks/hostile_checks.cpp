// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Hostile hosts: managers that throw, impostors, null and repeated managers, host objects
// that call back.

#include "check_registry.h"
#include "check_steps.h"
#include "check_support.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;
using LumoPluginTestKit::RecordingManager;
using LumoPluginTestKit::RecordingTarnManager;

// The operation of the main manager that throws HostError in a round.
enum class Thrower { GetName, Getter };

// One round on a fresh plug-in object whose main manager throws from thrower: a problem, or
// empty. asked says whether the plug-in called the throwing operation at all.
QString throwingRound(InstanceFunction instance, Thrower thrower, bool &asked)
{
    CheckSteps::enter("qt_plugin_instance");
    QObject *root = instance();
    auto *api = qobject_cast<IClientUIPluginAPI *>(root);
    if (!api)
        return QStringLiteral("no client-UI plug-in object");
    RecordingTarnManager main("main");
    // Only one operation throws in a round, so that a problem can be put down to it.
    if (thrower == Thrower::GetName)
        main.throwOnName = true;
    else
        main.onGetter = [](int) { throw LumoPluginTestKit::HostError(); };
    bool reached = false;
    // A plug-in may ask its managers in any of these calls, so one try covers them all, and a
    // throw skips the remaining steps. Only HostError is caught: anything else leaves this
    // function and becomes the check's failure.
    try {
        CheckSteps::enter("AddResourceManager");
        api->AddResourceManager(&main);
        CheckSteps::enter("CreateUI");
        api->CreateUI();
        CheckSteps::enter("GetUI");
        if (LumoPluginAPI::IAbstractUI *ui = api->GetUI()) {
            CheckSteps::enter("GetWidget");
            ui->GetWidget();
        }
    } catch (const LumoPluginTestKit::HostError &) {
        reached = true;
    }
    // This comes from the manager's own records, not from the catch, so that a plug-in that
    // swallowed the exception can be told from one that never asked.
    asked = thrower == Thrower::GetName ? main.nameCalls > 0 : !main.getterCalls.empty();
    const QString what = thrower == Thrower::GetName ? QStringLiteral("GetName") : QStringLiteral("a getter");
    QString problem;
    CheckSteps::enter("Release");
    // Release is called whether or not anything was thrown, since a host has to be able to clean
    // up after a failed call too.
    api->Release();
    RecordingManager late("late", "Late");
    // The chain stops at the first problem. The comma expressions enter the step just before the
    // call they name, so a crash in one of these late calls is reported under the right step.
    if (asked && !reached)
        problem = QStringLiteral("the HostError that %1 threw did not reach the host").arg(what);
    else if (CheckSteps::enter("GetUI"), api->GetUI())
        problem = QStringLiteral("GetUI gave a UI object after Release, once %1 threw").arg(what);
    else if (CheckSteps::enter("AddResourceManager"), api->AddResourceManager(&late))
        problem = QStringLiteral("AddResourceManager took a manager after Release, once %1 threw").arg(what);
    CheckSteps::enter("delete");
    // The api pointer belongs to root and is not used after this. The managers are locals that
    // live until the return, so the plug-in object is gone before they are.
    delete root;
    return problem;
}

const Check throwingManagers{"hostile.throwing-managers", 2, Check::Continue,
    "what a manager's GetName and a getter throw reaches the host, Release still works, and the heap stays flat "
    "over rounds of it",
    [](const QString &file) {
    // The library is loaded once for all rounds, so the heap samples compare the making and
    // deleting of objects, not repeated loads.
    return withInstanceFunction(file, [](InstanceFunction instance) {
        // With 10 warm-up rounds, 30 rounds leave 20 samples for the slope.
        const int rounds = 30;
        std::vector<std::size_t> heap;
        bool askedAny = false;
        for (int round = 0; round < rounds; ++round) {
            // A round makes one object for each thrower, so the growth judged below is that of
            // both together.
            for (const Thrower thrower : {Thrower::GetName, Thrower::Getter}) {
                bool asked = false;
                if (const QString problem = throwingRound(instance, thrower, asked); !problem.isEmpty())
                    return CheckResult::fail(problem);
                askedAny = askedAny || asked;
            }
            // The sample is taken after both objects are deleted, so what is still in use has
            // outlived them.
            if (round >= warmUpRounds)
                heap.push_back(heapInUse());
        }
        // Without this case the passing text below would claim that throws reach the host when
        // none was ever raised. The heap is not judged then.
        if (!askedAny)
            return CheckResult::pass(QStringLiteral("asks the main manager nothing, so nothing it throws can be lost"));
        const double growth = heapGrowthPerRound(heap);
        // A steady loss of 1024 bytes a round has a slope of 1024 and fails; 200 bytes a round is
        // tolerated, as is a shrinking heap.
        if (growth > toleratedGrowthPerRound)
            return CheckResult::fail(QStringLiteral("the heap grew by %1 bytes a round of managers that throw")
                                         .arg(growth, 0, 'f', 0));
        return CheckResult::pass(QStringLiteral("a GetName and a getter that throw reach the host, Release still "
                                                "works, and %1 rounds of it leave the heap flat")
                                     .arg(rounds));
    });
}};

const Check oddManagers{"hostile.odd-managers", 2, Check::Continue,
    "null, impostors and the same manager twice",
    [](const QString &file) {
    const LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
    if (!plugin.api())
        return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
    // The impostors are plain RecordingManagers under borrowed names. A plug-in that went by the
    // name alone and cast without asking the object would work on the wrong type.
    RecordingManager impostor("impostor", "TarnPluginManager");
    RecordingManager deviceImpostor("device impostor", "DeviceFunction");
    RecordingTarnManager main("main");
    CheckSteps::enter("AddResourceManager");
    plugin.api()->AddResourceManager(nullptr);
    plugin.api()->AddResourceManager(&impostor);
    plugin.api()->AddResourceManager(&deviceImpostor);
    plugin.api()->AddResourceManager(&main);
    // Only the repeated call's answer is judged. The calls before it just have to return without a
    // crash or a throw.
    const bool repeatedTaken = plugin.api()->AddResourceManager(&main);
    CheckSteps::enter("CreateUI");
    plugin.api()->CreateUI();
    CheckSteps::enter("GetUI");
    // The run goes on to the widget, so that anything the plug-in kept from the odd managers gets
    // used.
    if (LumoPluginAPI::IAbstractUI *ui = plugin.api()->GetUI()) {
        CheckSteps::enter("GetWidget");
        ui->GetWidget();
    }
    CheckSteps::enter("Release");
    plugin.api()->Release();
    return repeatedTaken ? CheckResult::fail(QStringLiteral("AddResourceManager took the same manager twice"))
                         : CheckResult::pass(QStringLiteral("null, impostors and a repeated manager handled"));
}};

const Check callbacks{"hostile.callbacks", 2, Check::Continue,
    "host objects that call back during the fill, Release among them",
    [](const QString &file) {
    // Variant 0 adds a manager from within GetName, variant 1 re-enters GetWidget from a getter,
    // and variant 2 calls Release from within GetName. Each gets its own plug-in object and
    // managers, so that none inherits another's state.
    for (int variant = 0; variant < 3; ++variant) {
        const LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
        IClientUIPluginAPI *api = plugin.api();
        if (!api)
            return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
        RecordingManager earlier("earlier", "Earlier");
        RecordingTarnManager main("main");
        RecordingManager extra("extra", "Extra");
        CheckSteps::enter("AddResourceManager");
        api->AddResourceManager(&earlier);
        api->AddResourceManager(&main);
        CheckSteps::enter("CreateUI");
        api->CreateUI();
        CheckSteps::enter("GetUI");
        LumoPluginAPI::IAbstractUI *ui = api->GetUI();
        if (!ui)
            return CheckResult::fail(QStringLiteral("no UI object"));
        bool released = false;
        int callsAfterRelease = 0;
        // The callbacks are set only now, after the managers were added and the UI was made, so
        // that they fire during GetWidget and not in an earlier call.
        if (variant == 0)
            earlier.onGetName = [&] { api->AddResourceManager(&extra); };
        else if (variant == 1)
            main.onGetter = [&](int) { ui->GetWidget(); };
        else
            earlier.onGetName = [&] {
                // The first GetName finds released false, calls Release and then sets the flag; a
                // second one counts 1 and fails the check. As the flag is set after Release
                // returns, calls made from within Release itself are not counted.
                if (released)
                    ++callsAfterRelease;
                api->Release();
                released = true;
            };
        CheckSteps::enter("GetWidget");
        // In variant 2 the plug-in may have been released by the time this returns, so ui is not
        // used again.
        ui->GetWidget();
        if (variant == 2 && callsAfterRelease > 0)
            return CheckResult::fail(QStringLiteral("the plug-in called the host's managers after Release"));
        // Variant 2 leaves Release to its callback.
        if (variant != 2) {
            CheckSteps::enter("Release");
            api->Release();
        }
    }
    // Variants 0 and 1 have no condition of their own: they pass by getting here without a crash
    // or a throw.
    return CheckResult::pass(QStringLiteral("host objects that call back during the fill"));
}};

} // namespace

const QVector<const Check *> &hostileChecks()
{
    static const QVector<const Check *> checks{&throwingManagers, &oddManagers, &callbacks};
    return checks;
}

} // namespace LumoHost
