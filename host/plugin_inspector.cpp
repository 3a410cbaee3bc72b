// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_inspector.h"

#include "gui_library_hint.h"
#include "logging.h"
#include "notification_recorder.h"

#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginHost/plugin_loader.h>
#include <LumoPluginHost/plugin_translations.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <LumoPluginContract/plugin_api.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

namespace LumoHost {

using LumoPluginHost::PluginFile;
using LumoPluginHost::PluginLoader;
using LumoPluginHost::Reason;
using LumoPluginHost::Result;

namespace {

QString versionText(int version)
{
    // The number holds the major version above bit 15, the minor in bits 8 to 15 and the patch in
    // the low byte: 0x050f02 gives 5.15.2. A version missing from the metadata is read as 0 and
    // gives 0.0.0.
    return QStringLiteral("%1.%2.%3").arg(version >> 16).arg((version >> 8) & 0xff).arg(version & 0xff);
}

// A plug-in of the other major version has a host of its own: say which.
Result withOtherHost(const Result &failure, const PluginFile &file)
{
    if (failure.reason() != Reason::OtherQt)
        return Result::failure(failure.reason(), GuiLibraryHint::addTo(failure.message()));
    // The version in the metadata comes first; when it is 0, the major version of the Qt that the
    // file links against decides. For 0x060500 the shift gives 6. Only a 5 or 6 that differs from
    // this host's own major adds a hint: lumo-host for 5, lumo-host6 for 6.
    const int major = file.qtVersion() ? file.qtVersion() >> 16 : file.linkedQtMajor();
    if (major == QT_VERSION_MAJOR || (major != 5 && major != 6))
        return failure;
    return Result::failure(Reason::OtherQt, failure.message()
                                                + QStringLiteral("; load it with lumo-host%1")
                                                      .arg(major == 5 ? QString() : QString::number(major)));
}

} // namespace

PluginInspector::PluginInspector(const QStringList &skinRoots, QString locale, LumoPluginHost::StepObserver onStep)
    : m_skin(skinRoots)
    , m_locale(std::move(locale))
    , m_onStep(std::move(onStep))
{
}

void PluginInspector::step(const char *name) const
{
    // Callers announce a step before they make the call, so when a plug-in crashes or hangs, the
    // last name heard is that of the call that did not return.
    qCDebug(lcHost, "step %s", name);
    if (m_onStep)
        m_onStep(name);
}

// Runs the host's sequence and fills report with what the plug-in answered along it.
void PluginInspector::drive(LumoPluginAPI::IClientUIPluginAPI *api, PluginReport &report) const
{
    // The host's managers: the SDK's recording ones, which count what the plug-in asks.
    LumoPluginTestKit::RecordingTarnManager mainManager("main");
    LumoPluginTestKit::RecordingDeviceFunctionManager deviceFunctions("device");
    LumoPluginTestKit::RecordingManager settings("settings", "HostSettings");
    LumoPluginHost::HostSequence sequence({&settings, &mainManager, &deviceFunctions});
    sequence.setStepObserver([this](const char *name) { step(name); });
    sequence.setWidgetHook([&](LumoPluginAPI::IAbstractUI *, LumoPluginAPI::IAbstractWidget *) {
        report.mainManagerGetterCalls = int(mainManager.getterCalls.size());
    });

    report.converted = true;
    const LumoPluginHost::HostSequence::Outcome outcome = sequence.run(api);
    report.pluginName = outcome.pluginName;
    report.rightName = outcome.rightName;
    report.managersTaken = outcome.managersTaken;
    report.hasEntry = outcome.widgetBuilt;
    report.entry = outcome.entry;
    if (outcome.entryRead) {
        report.resolvedImage1 = m_skin.resolve(report.entry.imagePath1);
        report.resolvedImage2 = m_skin.resolve(report.entry.imagePath2);
    }
    // The step in the message too, as PluginScanner's children word it.
    if (!outcome) {
        report.fail(outcome.reason(), QStringLiteral("%1, in %2").arg(outcome.message(), outcome.step));
        report.step = outcome.step;
    }
}

void PluginInspector::readMetaData(const PluginFile &file, PluginReport &report)
{
    const QJsonObject metaData = file.metaData();
    if (metaData.isEmpty())
        return;
    report.hasMetaData = true;
    report.iid = metaData.value("IID").toString();
    report.className = metaData.value("className").toString();
    report.keys.clear();
    for (const QJsonValue &key : metaData.value("MetaData").toObject().value("Keys").toArray())
        report.keys << key.toString();
    report.qtVersion = versionText(metaData.value("version").toInt());
    report.debug = metaData.value("debug").toBool();
}

PluginReport PluginInspector::inspect(const QString &file) const
{
    PluginReport report;
    report.file = QFileInfo(file).absoluteFilePath();

    // Never unloaded for real, as a plug-in's texts and objects may outlive the call that gave them.
    PluginLoader loader(report.file, PluginLoader::Unloading::Prevent);
    loader.setStepObserver([this](const char *name) { step(name); });
    const Result loaded = loader.load();
    readMetaData(loader.file(), report);
    if (!loaded) {
        // A Qt plug-in of another kind: its object goes with the unload.
        if (loader.isLoaded())
            loader.unload();
        report.fail(withOtherHost(loaded, loader.file()));
        return report;
    }

    LumoPluginHost::PluginTranslations translations;
    if (!m_locale.isEmpty()) {
        const QStringList installed = translations.install(report.file, report.keys, QLocale(m_locale));
        if (!installed.isEmpty())
            report.translation = installed.last();
    }

    // What the plug-in raises while the host drives it, through the GUI library it brought.
    NotificationRecorder notifications;
    notifications.listen();
    drive(loader.api(), report);
    report.notifications = notifications.notifications();
    translations.remove();
    step("unload");
    loader.unload();
    return report;
}

} // namespace LumoHost
