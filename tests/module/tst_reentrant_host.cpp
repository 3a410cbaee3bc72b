// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Host objects that call back into the plug-in while the widget's construction fills
// the manager table, on every call: from the main manager's GetName, from the GetName of
// a manager listed before it (so the lookup goes on after the call), and from a getter.
// Each row checks what the call answers inside the fill and what the host sees once the
// outermost GetWidget has returned; the sanitizer build checks that no row touches
// freed memory.

#include "expected_entry.h"
#include "fake_host.h"
#include "loaded_plugin.h"
#include <LumoPluginContract/plugin_api.h>

#include <QtTest>

using namespace LumoPluginAPI;

class TestReentrantHost : public QObject
{
    Q_OBJECT

private slots:
    void callBackDuringFill_data();
    void callBackDuringFill();
};

void TestReentrantHost::callBackDuringFill_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("from");

    const char *const calls[] = {"AddResourceManager", "CreateUI", "Release", "GetUI",
                                 "GetWidget", "FindWidget", "plug-in answers"};
    const char *const sources[] = {"the main manager's GetName", "an earlier manager's GetName", "a getter"};
    for (const char *call : calls) {
        for (const char *source : sources)
            QTest::newRow(qPrintable(QString("%1 from %2").arg(call, source))) << QString(call) << QString(source);
    }
}

void TestReentrantHost::callBackDuringFill()
{
    QFETCH(QString, call);
    QFETCH(QString, from);

    LoadedPlugin plugin;
    IClientUIPluginAPI *api = plugin.api;
    QVERIFY(api);
    FakeHost::Manager earlier("earlier", "Earlier");
    FakeHost::TarnManager main("main");
    FakeHost::Manager extra("extra", "Extra");
    QVERIFY(api->AddResourceManager(&earlier));
    QVERIFY(api->AddResourceManager(&main));
    api->CreateUI();
    IAbstractUI *ui = api->GetUI();
    auto hostCalls = [&] { return earlier.nameCalls + main.nameCalls + int(main.getterCalls.size()); };

    // Every answer the call gave from inside the fill, in order.
    QVector<quintptr> answers;
    int callsAtRelease = -1;
    auto callBack = [&] {
        if (call == "AddResourceManager") {
            answers << quintptr(api->AddResourceManager(&extra));
        } else if (call == "CreateUI") {
            api->CreateUI();
        } else if (call == "Release") {
            api->Release();
            if (callsAtRelease < 0)
                callsAtRelease = hostCalls();
        } else if (call == "GetUI") {
            answers << quintptr(api->GetUI());
        } else if (call == "GetWidget") {
            answers << quintptr(ui->GetWidget());
        } else if (call == "FindWidget") {
            answers << quintptr(ui->FindWidget("AlarmManagerUI"));
        } else if (call == "plug-in answers") {
            answers << quintptr(plugin.loader.instance() == plugin.root && api->GetPluginName() == "AlarmManagerUI"
                                && api->GetRightName() == "Default Right" && api->HostHookA() && api->HostHookB());
        }
    };
    if (from == "a getter")
        main.onGetter = [&](int) { callBack(); };
    else if (from == "the main manager's GetName")
        main.onGetName = callBack;
    else
        earlier.onGetName = callBack;

    IAbstractWidget *widget = ui->GetWidget();
    main.onGetter = nullptr;
    main.onGetName = nullptr;
    earlier.onGetName = nullptr;

    if (call == "Release") {
        // The plug-in asked the host nothing once released (a host may free its managers
        // then); the teardown waited for the construction and took the widget with it.
        QCOMPARE(hostCalls(), callsAtRelease);
        QCOMPARE(widget, static_cast<IAbstractWidget *>(nullptr));
        QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
        QVERIFY(!api->AddResourceManager(&extra));
        return;
    }

    // Whatever else was called, the fill ran once and whole.
    QCOMPARE(main.getterCalls, FakeHost::fillOrder());
    QCOMPARE(main.nameCalls, 45);
    QCOMPARE(earlier.nameCalls, 45);
    QVERIFY(widget);
    QCOMPARE(api->GetUI(), ui);
    QCOMPARE(ui->GetWidget(), widget);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
    const QString difference = ExpectedEntry::difference(LumoPluginHost::readEntry(widget));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QVector<quintptr> expected(45, 0);
    if (call == "AddResourceManager") {
        // Taken once, then known; never asked, as every lookup stops at the main manager.
        expected[0] = 1;
        QCOMPARE(extra.nameCalls, 0);
    } else if (call == "GetUI") {
        expected.fill(quintptr(ui));
    } else if (call == "plug-in answers") {
        expected.fill(1);
    } else if (call == "CreateUI") {
        expected.clear();
    }
    QCOMPARE(answers, expected);
}

QTEST_GUILESS_MAIN(TestReentrantHost)
#include "tst_reentrant_host.moc"
