// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The plug-in object: made, converted to the contract, and its answers.

#include "check_registry.h"
#include "check_steps.h"
#include "check_support.h"

#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/recording_manager.h>

#include <QPointer>

namespace LumoHost {

namespace {

using LumoPluginAPI::IClientUIPluginAPI;
using LumoPluginHost::Reason;

// Three endings are told apart: an api() is a pass, OtherPluginKind means that a root object is
// there but of another kind, and for any other reason the loader's own message is reported.
const Check converts{"object.converts", 1, Check::Gate,
    "the root object converts by the contract's identity string",
    [](const QString &file) {
    const LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
    if (plugin.api())
        return CheckResult::pass(QStringLiteral("the root object converts by " LUMO_CLIENT_UI_PLUGIN_IID));
    if (plugin.result().reason() == Reason::OtherPluginKind)
        return CheckResult::fail(QStringLiteral("the root object does not convert by " LUMO_CLIENT_UI_PLUGIN_IID));
    return CheckResult::fail(QStringLiteral("no root object: %1").arg(plugin.result().message()));
}};

// Works on the bare instance function, since the check itself deletes the object between calls.
// Qt's generated qt_plugin_instance keeps its object in a guarded pointer, so a deletion makes the
// next call build a new one.
const Check instance{"object.instance", 1, Check::Continue,
    "one object until deleted, a fresh one after",
    [](const QString &file) {
    return withInstanceFunction(file, [](InstanceFunction instance) {
        CheckSteps::enter("qt_plugin_instance");
        QPointer<QObject> first = instance();
        // A null from the first call fails here too, without a second call.
        if (!first || instance() != first)
            return CheckResult::fail(QStringLiteral("qt_plugin_instance gave another object on its second call"));
        // The same manager is given to both objects, so that one left over from the first shows up
        // when the second is asked to add it.
        LumoPluginTestKit::RecordingManager manager("m", "Manager");
        auto *api = qobject_cast<IClientUIPluginAPI *>(first.data());
        if (!api)
            return CheckResult::fail(QStringLiteral("the object is no client-UI plug-in"));
        CheckSteps::enter("AddResourceManager");
        api->AddResourceManager(&manager);
        CheckSteps::enter("Release");
        api->Release();
        CheckSteps::enter("delete");
        // Deleting the object also sets first to null, so neither first nor api may be used from
        // here on.
        delete first.data();
        CheckSteps::enter("qt_plugin_instance");
        // The new object may lie at the address just freed, so an address could not prove it
        // fresh. The check goes by how it answers AddResourceManager instead.
        QObject *fresh = instance();
        auto *freshApi = qobject_cast<IClientUIPluginAPI *>(fresh);
        if (!freshApi)
            return CheckResult::fail(QStringLiteral("no object after the first one was deleted"));
        CheckSteps::enter("AddResourceManager");
        // False is taken to mean that the manager was already held. The answer is kept until the
        // object is released and deleted, so both verdicts leave through the same cleanup.
        const bool empty = freshApi->AddResourceManager(&manager);
        CheckSteps::enter("Release");
        freshApi->Release();
        CheckSteps::enter("delete");
        delete fresh;
        return empty ? CheckResult::pass(QStringLiteral("one object until deleted, a fresh one after"))
                     : CheckResult::fail(
                         QStringLiteral("the object made after a deletion still held the old one's managers"));
    });
}};

// Every answer is read once and kept, then asked for again and compared with what was kept. The
// right's name may be empty, the plug-in's may not.
const Check stableAnswers{"object.stable-answers", 1, Check::Continue,
    "a name, and the same answers at every call",
    [](const QString &file) {
    const LumoPluginTestKit::LoadedPluginFile plugin(file, CheckSteps::observer());
    IClientUIPluginAPI *api = plugin.api();
    if (!api)
        return CheckResult::fail(QStringLiteral("no client-UI plug-in object"));
    CheckSteps::enter("GetPluginName");
    const std::string name = api->GetPluginName();
    CheckSteps::enter("GetRightName");
    const std::string right = api->GetRightName();
    CheckSteps::enter("HostHookA");
    const bool a = api->HostHookA();
    CheckSteps::enter("HostHookB");
    const bool b = api->HostHookB();
    CheckSteps::enter("HostHookC");
    // Gives nothing to compare, but it runs between the two readings, so an answer that it changes
    // is caught below.
    api->HostHookC();
    CheckSteps::enter("GetPluginName");
    // Tested apart from the comparison, which an empty name given twice would satisfy.
    if (name.empty())
        return CheckResult::fail(QStringLiteral("GetPluginName gave an empty name"));
    if (api->GetPluginName() != name || api->GetRightName() != right || api->HostHookA() != a || api->HostHookB() != b)
        return CheckResult::fail(QStringLiteral("the plug-in's answers changed from one call to the next"));
    return CheckResult::pass(
        QStringLiteral("name %1, right %2").arg(QString::fromStdString(name), QString::fromStdString(right)));
}};

} // namespace

const QVector<const Check *> &objectChecks()
{
    // Gives the checks in this order, with converts, the only Gate among them, first.
    static const QVector<const Check *> checks{&converts, &instance, &stableAnswers};
    return checks;
}

} // namespace LumoHost
