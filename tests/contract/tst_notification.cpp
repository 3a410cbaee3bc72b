// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The notification helper over the GUI library's message notification service.


#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginContract/notification.h>
#include <LumoPluginContract/plugin_api.h>

#include <LumoGui/lumo_message_notify.h>

#include <QtTest>

#include <QPluginLoader>
#include <QThread>

#include <atomic>
#include <limits>
#include <vector>

using namespace LumoPluginAPI;
using LUMOGUI::LumoMessageNotify;
using Service = LUMOGUI::LumoSingleton<LumoMessageNotify>;

// Lets QVariant carry a kind, which the "raised" column of kinds_data() and the QFETCH in kinds()
// need. The macro has to stand at global scope and ahead of the first use of the type in a
// QVariant.
Q_DECLARE_METATYPE(LumoMessageNotify::Kind)

class TestNotification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Must stay the first test in this list. Qt Test runs the slots in the order of declaration,
    // and this one expects that nothing has fetched the service yet.
    void concurrentFirstCallers();
    // Qt Test calls this before every test function and again before each data row.
    void init();
    void kinds_data();
    void kinds();
    void emptyTextsStillNotify();
    void notificationsKeepTheirOrder();
    void textsOutliveTheNotifyingPlugin();
};

void TestNotification::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariants, so the type has to be registered before
    // kinds() spies on notificationAdded and unpacks its argument.
    qRegisterMetaType<LumoMessageNotify::Notification>();
}

void TestNotification::concurrentFirstCallers()
{
    // Zero fetches so far means that the threads below race for the very first one.
    QCOMPARE(Service::InstanceCalls(), 0);
    constexpr int callers = 8;
    std::atomic<int> ready{0};
    // Sized in full before any thread starts: each thread writes its own element, so no lock is
    // needed and the storage never moves.
    std::vector<LumoMessageNotify *> seen(callers, nullptr);
    std::vector<QThread *> threads;
    for (int caller = 0; caller < callers; ++caller) {
        // The index is captured by value because the loop goes on changing it; the rest is shared
        // by reference and has to outlive the threads.
        threads.push_back(QThread::create([&, caller] {
            ready.fetch_add(1);
            // Spins until all eight threads have arrived, so that their calls to Instance() come
            // as close together as possible.
            while (ready.load() < callers) {
            }
            seen[std::size_t(caller)] = &Service::Instance();
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        // Joining also makes each thread's write to seen visible here before it is compared.
        QVERIFY(thread->wait(10000));
        // QThread::create() leaves the thread object to its caller.
        delete thread;
    }
    for (LumoMessageNotify *service : seen)
        QCOMPARE(service, &Service::Instance());
}

void TestNotification::init()
{
    // The first test must make the process's first fetch itself.
    if (qstrcmp(QTest::currentTestFunction(), "concurrentFirstCallers") == 0)
        return;
    // The service lives as long as the process, so what earlier tests and rows raised must go
    // before a test counts from zero.
    Service::Instance().Clear();
}

// Only 2, 3 and 4 have a kind of their own. The neighbours 1 and 5, zero, a negative number and
// both ends of the 32-bit range all fall back to Text.
void TestNotification::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<LumoMessageNotify::Kind>("raised");

    QTest::newRow("2 picture") << 2 << LumoMessageNotify::Kind::Picture;
    QTest::newRow("3 record") << 3 << LumoMessageNotify::Kind::Record;
    QTest::newRow("4 file") << 4 << LumoMessageNotify::Kind::File;
    QTest::newRow("0 text") << 0 << LumoMessageNotify::Kind::Text;
    QTest::newRow("1 text") << 1 << LumoMessageNotify::Kind::Text;
    QTest::newRow("5 text") << 5 << LumoMessageNotify::Kind::Text;
    QTest::newRow("-1 text") << -1 << LumoMessageNotify::Kind::Text;
    QTest::newRow("min text") << std::numeric_limits<std::int32_t>::min() << LumoMessageNotify::Kind::Text;
    QTest::newRow("max text") << std::numeric_limits<std::int32_t>::max() << LumoMessageNotify::Kind::Text;
}

void TestNotification::kinds()
{
    QFETCH(int, kind);
    QFETCH(LumoMessageNotify::Kind, raised);

    // Creating the spy fetches the service too, so it has to come before the count is read on the
    // next line.
    QSignalSpy added(&Service::Instance(), &LumoMessageNotify::notificationAdded);
    const int fetchesBefore = Service::InstanceCalls();
    const QString lead = QStringLiteral("Lead text");
    const QString message = QStringLiteral("Message text");
    ShowNotification(lead, message, kind);

    // Checked before this test fetches the service again, which would raise the count.
    QCOMPARE(Service::InstanceCalls() - fetchesBefore, 1);
    QCOMPARE(added.count(), 1);
    const QVector<LumoMessageNotify::Notification> notifications = Service::Instance().Notifications();
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications[0].kind, raised);
    QCOMPARE(notifications[0].message, message);
    // A text notification drops the lead: kind 0 with "Lead text" is stored with an empty one,
    // while kind 2 keeps it.
    QCOMPARE(notifications[0].lead, raised == LumoMessageNotify::Kind::Text ? QString() : lead);
    QCOMPARE(added[0][0].value<LumoMessageNotify::Notification>().message, message);
}

void TestNotification::emptyTextsStillNotify()
{
    // A null lead and an empty message still make one notification, and its kind is kept.
    ShowNotification(QString(), QString(""), FileNotification);
    const QVector<LumoMessageNotify::Notification> notifications = Service::Instance().Notifications();
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications[0].kind, LumoMessageNotify::Kind::File);
    QVERIFY(notifications[0].lead.isEmpty());
    QVERIFY(notifications[0].message.isEmpty());
}

void TestNotification::notificationsKeepTheirOrder()
{
    ShowNotification("a", "first", RecordNotification);
    // 7 has no kind of its own, so this one becomes Text between two that keep their kinds.
    ShowNotification("b", "second", 7);
    ShowNotification("c", "third", PictureNotification);
    const QVector<LumoMessageNotify::Notification> notifications = Service::Instance().Notifications();
    QCOMPARE(notifications.size(), 3);
    QCOMPARE(notifications[0].message, QString("first"));
    QCOMPARE(notifications[0].lead, QString("a"));
    QCOMPARE(notifications[1].message, QString("second"));
    QCOMPARE(notifications[1].kind, LumoMessageNotify::Kind::Text);
    QCOMPARE(notifications[2].lead, QString("c"));
}

void TestNotification::textsOutliveTheNotifyingPlugin()
{
    // The plug-in's texts live in its file, which is unmapped before they are read; the
    // service's own copies are read here and freed at the process's exit.
    QPluginLoader loader(QString::fromUtf8(NOTIFYING_PLUGIN));
    // A hint such as PreventUnloadHint would keep the file mapped after unload(). Hints count only
    // when set before instance() loads the file.
    loader.setLoadHints(QLibrary::LoadHints());
    auto *plugin = qobject_cast<IClientUIPluginAPI *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    // Runs code in the plug-in's file, so it has to come before the release and the unload; plugin
    // must not be used after them.
    plugin->HostHookC();
    plugin->Release();
    QVERIFY(loader.unload());
    // A successful unload() alone does not prove that the file has left the address space, and the
    // checks below mean something only if it has.
    QVERIFY(!LumoPluginTestKit::IsMapped(NOTIFYING_PLUGIN));

    const QVector<LumoMessageNotify::Notification> notifications = Service::Instance().Notifications();
    QCOMPARE(notifications.size(), 4);
    QCOMPARE(notifications[0].kind, LumoMessageNotify::Kind::Text);
    QCOMPARE(notifications[0].message, QString("text from the plug-in"));
    QCOMPARE(notifications[1].lead, QString("picture lead"));
    QCOMPARE(notifications[1].message, QString("picture message"));
    QCOMPARE(notifications[2].lead, QString("record lead"));
    QCOMPARE(notifications[3].message, QString("file message"));
}

// The plug-in loader and the threads need an application object but no display.
QTEST_GUILESS_MAIN(TestNotification)
#include "tst_notification.moc"
