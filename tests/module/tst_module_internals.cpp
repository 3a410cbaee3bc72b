// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What a host cannot see of the module: its process-wide manager table across the UI
// lifecycle. The module's sources are compiled into this test, with the contract.

#include "alarm_manager_ui.h"
#include "alarm_manager_ui_plugin.h"
#include "alarm_manager_widget.h"
#include "fake_host.h"
#include <LumoPluginContract/manager_table.h>
#include "table_image.h"
#include <LumoPluginContract/resource_manager_registry.h>

#include <QtTest>

#include <cstring>

// LeakSanitizer's switch, in a build with AddressSanitizer only.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

using namespace LumoPluginAPI;

class TestModuleInternals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void widgetFillsTableReleaseKeepsIt();
    void widgetOverEmptyRegistry();
    void deletingWidgetKeepsTable();
    void pluginDestructorReleasesNothing();
    void deletingUiLeavesWidget();
};

void TestModuleInternals::init()
{
    TheManagerTable().clear();
}

void TestModuleInternals::widgetFillsTableReleaseKeepsIt()
{
    FakeHost::TarnManager main("main");
    AlarmManagerUI::CAlarmManagerUIPlugin plugin;
    plugin.AddResourceManager(&main);
    plugin.CreateUI();
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(nullptr));

    plugin.GetUI()->GetWidget();
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(&main));

    plugin.Release();
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(&main));
}

void TestModuleInternals::widgetOverEmptyRegistry()
{
    FakeHost::TarnManager earlier("earlier");
    ResourceManagerRegistry withMain;
    withMain.AddUnique(&earlier);
    ResourceManagerRegistry empty;
    {
        AlarmManagerUI::CAlarmManagerWidget first(&withMain, nullptr);
    }
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(&earlier));

    // A later widget over an empty registry sets the 45 positions back to null.
    AlarmManagerUI::CAlarmManagerWidget widget(&empty, nullptr);
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(nullptr));
}

void TestModuleInternals::deletingWidgetKeepsTable()
{
    FakeHost::TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&main);
    auto *widget = new AlarmManagerUI::CAlarmManagerWidget(&registry, nullptr);
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(&main));
    delete static_cast<IAbstractWidget *>(widget);
    QCOMPARE(imageOf(TheManagerTable()), expectedImage(&main));
    QCOMPARE(main.getterCalls.size(), std::size_t(45));
}

void TestModuleInternals::pluginDestructorReleasesNothing()
{
    // Deleting the plug-in object leaves its UI object and widget alive: the widget's
    // QObject is not destroyed until Release, which this object can no longer get.
    // The registry that the constructor makes is what the object leaves behind, on purpose:
    // the leak check is not to count it.
    if (__lsan_disable)
        __lsan_disable();
    auto *plugin = new AlarmManagerUI::CAlarmManagerUIPlugin;
    if (__lsan_enable)
        __lsan_enable();
    plugin->CreateUI();
    IAbstractUI *ui = plugin->GetUI();
    auto *widgetObject = dynamic_cast<QObject *>(ui->GetWidget());
    QSignalSpy widgetDestroyed(widgetObject, &QObject::destroyed);
    delete static_cast<IClientUIPluginAPI *>(plugin);
    QCOMPARE(widgetDestroyed.count(), 0);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), ui->GetWidget());

    // Tidy up what the deleted object left, as Release would have.
    static_cast<AlarmManagerUI::CAlarmManagerUI *>(ui)->DestroyWidgets();
    delete ui;
    QCOMPARE(widgetDestroyed.count(), 1);
}

void TestModuleInternals::deletingUiLeavesWidget()
{
    // The UI object's destructor frees its list only; the widget stays whole, and deleting
    // it through its QObject part destroys all of it (the sanitizer build checks the size).
    ResourceManagerRegistry registry;
    auto *ui = new AlarmManagerUI::CAlarmManagerUI(&registry);
    IAbstractWidget *widget = ui->GetWidget();
    auto *widgetObject = dynamic_cast<QObject *>(widget);
    QSignalSpy destroyed(widgetObject, &QObject::destroyed);
    delete static_cast<IAbstractUI *>(ui);
    QCOMPARE(destroyed.count(), 0);
    QCOMPARE(widget->GetWidgetName(), std::string("AlarmManagerUI"));
    delete widgetObject;
    QCOMPARE(destroyed.count(), 1);
}

QTEST_GUILESS_MAIN(TestModuleInternals)
#include "tst_module_internals.moc"
