// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The example plug-in tested as a plug-in author tests theirs, with the SDK's test kit
// and the host library alone: its file, its plug-in object, the host's whole sequence, a
// real unload.

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginTestKit/host_sequence.h>
#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <QtTest>

using namespace LumoPluginTestKit;

// Checks the built plug-in from the outside, first as a file and then as a loaded library. Qt Test
// runs the slots in declaration order, so the file is inspected before any other test has loaded
// it. Each later test makes its own LoadedPluginFile, since a released plug-in object takes no
// more managers and builds no UI.
class TestExamplePlugin : public QObject
{
    Q_OBJECT

private slots:
    void file();
    void hostSequence();
    void impostorIsNotAsked();
    void reallyUnloaded();
};

void TestExamplePlugin::file()
{
    const LumoPluginHost::PluginFile file(EXAMPLE_PLUGIN);
    QVERIFY2(file.loadability(), qPrintable(file.loadability().message()));
    // Equality rather than containment: an extra exported function fails here just as a missing
    // one does.
    QCOMPARE(file.exportedFunctions(), LumoPluginHost::PluginFile::entryPoints());
    QCOMPARE(file.metaData().value("IID").toString(), QString("org.qt-project.Qt.QStyleFactoryInterface"));
    QCOMPARE(file.metaData().value("debug").toBool(), false);
    QCOMPARE(file.hardeningProblem(), QString());
    // Reading the metadata and exports above must not have loaded the library into this process.
    QVERIFY(!IsMapped(EXAMPLE_PLUGIN));
}

void TestExamplePlugin::hostSequence()
{
    LoadedPluginFile plugin(EXAMPLE_PLUGIN);
    QVERIFY2(plugin.api(), qPrintable(plugin.errorString()));
    RecordingTarnManager main("main");
    RecordingDeviceFunctionManager device("device");
    const HostSequenceResult result = RunHostSequence(plugin.api(), {&main, &device});
    QVERIFY(!result.uiBeforeCreateUI);
    // Both managers are distinct objects, so the plug-in has to accept each of them.
    QCOMPARE(result.managersTaken, 2);
    QVERIFY(result.uiBuilt && result.widgetBuilt && result.widgetStable && result.foundByName);
    QVERIFY(result.entryStable);
    QCOMPARE(result.entry.title, QString("Example Entry"));
    QCOMPARE(result.entry.imagePath1, QString("./Skin/example/example.png"));
    // Release destroys the registry, which makes AddResourceManager answer false afterwards.
    QVERIFY(result.releasedRefusesManagers);
}

void TestExamplePlugin::impostorIsNotAsked()
{
    LoadedPluginFile plugin(EXAMPLE_PLUGIN);
    // Bears the name by which a main manager is found, but is a plain RecordingManager and not a
    // RecordingTarnManager.
    RecordingManager impostor("impostor", "TarnPluginManager");
    RunHostSequence(plugin.api(), {&impostor});
    QCOMPARE(impostor.nameCalls, 0);
}

void TestExamplePlugin::reallyUnloaded()
{
    LoadedPluginFile plugin(EXAMPLE_PLUGIN);
    QVERIFY(plugin.api());
    // Without this check, the last one would also pass if the library had never been mapped.
    QVERIFY(IsMapped(EXAMPLE_PLUGIN));
    QVERIFY(plugin.unload());
    // A successful unload call is not proof: the dynamic loader may keep a library mapped, so the
    // mapping itself is checked.
    QVERIFY(!IsMapped(EXAMPLE_PLUGIN));
}

// A core application is enough, as the plug-in's icons are null and it has no view.
QTEST_GUILESS_MAIN(TestExamplePlugin)
#include "tst_example_plugin.moc"
