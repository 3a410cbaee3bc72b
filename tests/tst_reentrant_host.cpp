// Host objects that call back into the plug-in while the widget's construction fills
// the manager table: from GetName and from a getter, on every call. Each row checks
// what the call answers inside the fill and what the host sees once the outermost
// GetWidget has returned; the sanitizer build checks that no row touches freed memory.

#include "fake_host.h"
#include "loaded_plugin.h"
#include "plugin_api.h"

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
    QTest::addColumn<bool>("fromGetter");

    const char *const calls[] = {"AddResourceManager", "CreateUI", "Release", "GetUI",
                                 "GetWidget", "FindWidget", "plug-in answers"};
    for (const char *call : calls) {
        QTest::newRow(qPrintable(QString("%1 from GetName").arg(call))) << QString(call) << false;
        QTest::newRow(qPrintable(QString("%1 from a getter").arg(call))) << QString(call) << true;
    }
}

void TestReentrantHost::callBackDuringFill()
{
    QFETCH(QString, call);
    QFETCH(bool, fromGetter);

    LoadedPlugin plugin;
    IClientUIPluginAPI *api = plugin.api;
    QVERIFY(api);
    FakeHost::TarnManager main("main");
    FakeHost::Manager extra("extra", "Extra");
    QVERIFY(api->AddResourceManager(&main));
    api->CreateUI();
    IAbstractUI *ui = api->GetUI();

    // Every answer the call gave from inside the fill, in order.
    QVector<quintptr> answers;
    auto callBack = [&] {
        if (call == "AddResourceManager")
            answers << quintptr(api->AddResourceManager(&extra));
        else if (call == "CreateUI")
            api->CreateUI();
        else if (call == "Release")
            api->Release();
        else if (call == "GetUI")
            answers << quintptr(api->GetUI());
        else if (call == "GetWidget")
            answers << quintptr(ui->GetWidget());
        else if (call == "FindWidget")
            answers << quintptr(ui->FindWidget("AlarmManagerUI"));
        else if (call == "plug-in answers")
            answers << quintptr(plugin.loader.instance() == plugin.root && api->GetPluginName() == "AlarmManagerUI"
                                && api->GetRightName() == "Default Right" && api->HostHookA() && api->HostHookB());
    };
    if (fromGetter)
        main.onGetter = [&](int) { callBack(); };
    else
        main.onGetName = callBack;

    IAbstractWidget *widget = ui->GetWidget();
    main.onGetter = nullptr;
    main.onGetName = nullptr;

    // Whatever was called, the fill ran once and whole.
    QCOMPARE(main.getterCalls, FakeHost::fillOrder());
    QCOMPARE(main.nameCalls, 45);

    if (call == "Release") {
        // The teardown waited for the construction and then took the widget with it.
        QCOMPARE(widget, static_cast<IAbstractWidget *>(nullptr));
        QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
        QVERIFY(!api->AddResourceManager(&extra));
        return;
    }

    QVERIFY(widget);
    QCOMPARE(api->GetUI(), ui);
    QCOMPARE(ui->GetWidget(), widget);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
    QCOMPARE(widget->GetTitle(), QString("Event Config"));
    QCOMPARE(widget->GetDescription(), QString("alarm cfg details"));

    QVector<quintptr> expected(45, 0);
    if (call == "AddResourceManager") {
        // Taken once, then known; never asked, as the walk stops at the main manager.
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
