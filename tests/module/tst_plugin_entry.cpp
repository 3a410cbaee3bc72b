// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The module as a host meets it: the real plug-in file loaded by QPluginLoader in
// this separately built host, which hands it managers of its own classes.

#include "fake_host.h"

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginContract/plugin_api.h>

#include <QtTest>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QLibrary>
#include <QPluginLoader>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <vector>

using namespace LumoPluginAPI;

namespace {

const char pluginFile[] = PLUGIN_FILE;

#if QT_VERSION_MAJOR < 6
// Qt 5's metadata block: 107 bytes, with the building Qt's minor version at offset 14.
QByteArray expectedMetaData()
{
    QByteArray block;
    block += "QTMETADATA !";
    block += char(0x00);
    block += char(0x05);
    block += char(QT_VERSION_MINOR);
    block += char(0x00);
    block += char(0xBF);
    block += char(0x02);
    block += char(0x78);
    block += char(0x28);
    block += "org.qt-project.Qt.QStyleFactoryInterface";
    block += char(0x03);
    block += char(0x75);
    block += "CAlarmManagerUIPlugin";
    block += char(0x04);
    block += char(0xA1);
    block += char(0x64);
    block += "Keys";
    block += char(0x81);
    block += char(0x6E);
    block += "AlarmManagerUI";
    block += char(0xFF);
    return block;
}

using MetaDataFunction = const char *(*)();
#else
// Qt 6's metadata: CBOR under Qt's integer keys (IID, class name, the plug-in's own data).
QCborMap expectedMetaData()
{
    return QCborMap{{2, QStringLiteral("org.qt-project.Qt.QStyleFactoryInterface")},
                    {3, QStringLiteral("CAlarmManagerUIPlugin")},
                    {4, QCborMap{{QStringLiteral("Keys"), QCborArray{QStringLiteral("AlarmManagerUI")}}}}};
}

using MetaDataFunction = QPluginMetaData (*)();
#endif
using InstanceFunction = QObject *(*)();

} // namespace

class TestPluginEntry : public QObject
{
    Q_OBJECT

private slots:
    void metaDataWithoutLoading();
#if QT_VERSION_MAJOR < 6
    void metaDataBytes();
#else
    void metaDataNote();
#endif
    void qtVersionOfTheFile();
    void exportsOnlyEntryPoints();
    void metacast_data();
    void metacast();
    void instanceHolder();
    void concurrentFirstCallers();
    void identity();
    void addResourceManager();
    void managersAreHostObjects();
    void unloadDestroysInstance();
};

void TestPluginEntry::metaDataWithoutLoading()
{
    QPluginLoader loader(QString::fromUtf8(pluginFile));
    const QJsonObject metaData = loader.metaData();
    QVERIFY(!loader.isLoaded());
    QCOMPARE(metaData.value("IID").toString(), QString("org.qt-project.Qt.QStyleFactoryInterface"));
    QCOMPARE(metaData.value("className").toString(), QString("CAlarmManagerUIPlugin"));
    QCOMPARE(metaData.value("MetaData").toObject().value("Keys").toArray(),
             QJsonArray({QString("AlarmManagerUI")}));
    QCOMPARE(metaData.value("debug").toBool(), false);
    QCOMPARE(metaData.value("version").toInt(), QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR << 8);
}

#if QT_VERSION_MAJOR < 6
void TestPluginEntry::metaDataBytes()
{
    const QByteArray expected = expectedMetaData();
    QCOMPARE(expected.size(), 107);

    // In the file, as a loader reads it without running any code.
    QFile file(QString::fromUtf8(pluginFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    const int at = image.indexOf("QTMETADATA !");
    QVERIFY(at >= 0);
    QCOMPARE(image.mid(at, 107), expected);
    QCOMPARE(image.indexOf("QTMETADATA !", at + 1), -1);

    // Through the export, which hands out the same block every time.
    QLibrary library(QString::fromUtf8(pluginFile));
    auto query = reinterpret_cast<MetaDataFunction>(library.resolve("qt_plugin_query_metadata"));
    QVERIFY(query);
    const char *block = query();
    QCOMPARE(query(), block);
    QCOMPARE(QByteArray(block, 107), expected);
    QVERIFY(library.unload());
}
#else
void TestPluginEntry::metaDataNote()
{
    // As a host reads it before loading the file.
    QCOMPARE(LumoPluginHost::PluginFile(QString::fromUtf8(pluginFile)).qtVersion(),
             QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR << 8);

    // Through the export, which hands out the same block every time: the header (format 1,
    // this Qt's major and minor version, a clear debug bit), then the CBOR map.
    QLibrary library(QString::fromUtf8(pluginFile));
    auto query = reinterpret_cast<MetaDataFunction>(library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY(query);
    const QPluginMetaData metaData = query();
    QCOMPARE(query().data, metaData.data);
    QVERIFY(metaData.size > 4);
    const QByteArray block(static_cast<const char *>(metaData.data), int(metaData.size));
    QCOMPARE(int(uchar(block[0])), int(QPluginMetaData::CurrentMetaDataVersion));
    QCOMPARE(int(uchar(block[1])), QT_VERSION_MAJOR);
    QCOMPARE(int(uchar(block[2])), QT_VERSION_MINOR);
    QCOMPARE(uchar(block[3]) & 0x80, 0);
    QCborParserError error;
    const QCborValue map = QCborValue::fromCbor(block.mid(4), &error);
    QCOMPARE(error.error, QCborError::NoError);
    QCOMPARE(map.toMap(), expectedMetaData());

    // In the file, once, in the ELF note that Qt 6 reads without running any code.
    QFile file(QString::fromUtf8(pluginFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    const int at = image.indexOf(block);
    QVERIFY(at >= 24);
    QCOMPARE(image.indexOf(block, at + 1), -1);
    QCOMPARE(image.mid(at - 12, 12), QByteArray("qt-project!", 12));
    QVERIFY(library.unload());
}
#endif

// What a host reads of the file before loading it: the metadata's Qt version and the Qt
// Core library it links. Damaged copies are the host library's tests'.
void TestPluginEntry::qtVersionOfTheFile()
{
    const LumoPluginHost::PluginFile file(QString::fromUtf8(pluginFile));
    QCOMPARE(file.qtVersion(), QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR << 8);
    QCOMPARE(file.linkedQtMajor(), QT_VERSION_MAJOR);
}

void TestPluginEntry::exportsOnlyEntryPoints()
{
    const QStringList functions = LumoPluginHost::PluginFile(QString::fromUtf8(pluginFile)).exportedFunctions();
    QCOMPARE(functions, LumoPluginHost::PluginFile::entryPoints());

    // Qt's version tag: the module needs the Qt it was built with, so an older Qt refuses it.
    QProcess undefined;
    undefined.start("nm", {"-D", "--undefined-only", QString::fromUtf8(pluginFile)});
    QVERIFY(undefined.waitForFinished());
    const QByteArray tag = QByteArray("qt_version_tag@Qt_") + QByteArray::number(QT_VERSION_MAJOR) + '.'
                           + QByteArray::number(QT_VERSION_MINOR);
    QVERIFY2(undefined.readAllStandardOutput().contains(tag), tag.constData());
}

void TestPluginEntry::metacast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("answer"); // "object", "interface" or "null"

    QTest::newRow("null") << QByteArray() << "null";
    QTest::newRow("class name") << QByteArray("AlarmManagerUI::CAlarmManagerUIPlugin") << "object";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    QTest::newRow("interface name") << QByteArray("LumoPluginAPI::IClientUIPluginAPI") << "interface";
    QTest::newRow("identity string") << QByteArray("com.LumoPluginAPI.IClientUIPluginAPI(1.0)") << "interface";
    QTest::newRow("unqualified class name") << QByteArray("CAlarmManagerUIPlugin") << "null";
    QTest::newRow("root interface") << QByteArray("LumoPluginAPI::IPluginAPI") << "null";
    QTest::newRow("metadata IID") << QByteArray("org.qt-project.Qt.QStyleFactoryInterface") << "null";
    QTest::newRow("other version") << QByteArray("com.LumoPluginAPI.IClientUIPluginAPI(1.1)") << "null";
    QTest::newRow("no version") << QByteArray("com.LumoPluginAPI.IClientUIPluginAPI") << "null";
    QTest::newRow("other letter case") << QByteArray("com.lumopluginapi.iclientuipluginapi(1.0)") << "null";
    QTest::newRow("empty") << QByteArray("") << "null";
}

void TestPluginEntry::metacast()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, answer);

    QPluginLoader loader(QString::fromUtf8(pluginFile));
    QObject *root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    auto *api = qobject_cast<IClientUIPluginAPI *>(root);
    QVERIFY(api);
    QVERIFY(static_cast<void *>(api) != static_cast<void *>(root));

    void *expected = answer == "object" ? static_cast<void *>(root)
                   : answer == "interface" ? static_cast<void *>(api) : nullptr;
    QCOMPARE(root->qt_metacast(name.isNull() ? nullptr : name.constData()), expected);
    api->Release();
    QVERIFY(loader.unload());
}

void TestPluginEntry::instanceHolder()
{
    QLibrary library(QString::fromUtf8(pluginFile));
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);

    QObject *first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first);
    QCOMPARE(first->metaObject()->className(), "AlarmManagerUI::CAlarmManagerUIPlugin");
    QCOMPARE(first->metaObject()->superClass(), &QObject::staticMetaObject);
    QCOMPARE(first->parent(), static_cast<QObject *>(nullptr));

    FakeHost::Manager a("a", "A");
    auto *api = qobject_cast<IClientUIPluginAPI *>(first);
    QVERIFY(api->AddResourceManager(&a));
    api->CreateUI();
    QVERIFY(api->GetUI());
    api->Release();

    // Once the host deletes it, the next call makes a fresh object.
    QSignalSpy destroyed(first, &QObject::destroyed);
    delete first;
    QCOMPARE(destroyed.count(), 1);
    QObject *second = instance();
    QVERIFY(second);
    QCOMPARE(instance(), second);
    auto *fresh = qobject_cast<IClientUIPluginAPI *>(second);
    QVERIFY(fresh);
    QCOMPARE(fresh->GetUI(), static_cast<IAbstractUI *>(nullptr));
    QVERIFY(fresh->AddResourceManager(&a)); // its registry starts empty
    fresh->Release();
    delete second;
    QVERIFY(library.unload());
}

void TestPluginEntry::identity()
{
    QPluginLoader loader(QString::fromUtf8(pluginFile));
    auto *api = qobject_cast<IClientUIPluginAPI *>(loader.instance());
    QVERIFY(api);
    for (int call = 0; call < 2; ++call) {
        const std::string name = api->GetPluginName();
        QCOMPARE(name, std::string("AlarmManagerUI"));
        QCOMPARE(name.size(), std::size_t(14));
        QCOMPARE(api->GetRightName(), std::string("Default Right"));
        QVERIFY(api->HostHookA());
        QVERIFY(api->HostHookB());
        api->HostHookC();
    }
    QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
    api->Release();
    QVERIFY(loader.unload());
}

void TestPluginEntry::addResourceManager()
{
    QPluginLoader loader(QString::fromUtf8(pluginFile));
    QObject *root = loader.instance();
    auto *api = qobject_cast<IClientUIPluginAPI *>(root);
    QVERIFY(api);

    FakeHost::CallLog log;
    FakeHost::Manager a("a", "A", &log), b("b", "B", &log), never("never", "N", &log);
    QVERIFY(api->AddResourceManager(&a));
    QVERIFY(!api->AddResourceManager(&a));
    QVERIFY(api->AddResourceManager(nullptr));
    QVERIFY(!api->AddResourceManager(nullptr));
    QVERIFY(api->AddResourceManager(&b));
    QVERIFY(log.empty()); // kept by address, not asked anything

    // The registry holds a and b in that order: the fill's lookups ask them so.
    api->CreateUI();
    QVERIFY(api->GetUI()->GetWidget());
    QCOMPARE(log.size(), std::size_t(90));
    for (std::size_t call = 0; call < log.size(); call += 2) {
        QCOMPARE(log[call].manager, std::string("a"));
        QCOMPARE(log[call + 1].manager, std::string("b"));
    }

    api->Release();
    QVERIFY(!api->AddResourceManager(&a));
    QVERIFY(!api->AddResourceManager(&never));
    QCOMPARE(never.nameCalls, 0);
    delete root;
    QVERIFY(loader.unload());
}

void TestPluginEntry::managersAreHostObjects()
{
    // The host's main manager, of a class of its own with ITarnManager as a sibling
    // base, converts inside the module: the module calls its getters in step order.
    QPluginLoader loader(QString::fromUtf8(pluginFile));
    QObject *root = loader.instance();
    auto *api = qobject_cast<IClientUIPluginAPI *>(root);
    QVERIFY(api);

    FakeHost::Manager impostorAfter("impostorAfter", "TarnPluginManager");
    FakeHost::DeviceFunctionManager device("device");
    FakeHost::TarnManager main("main");
    QVERIFY(api->AddResourceManager(&device));
    QVERIFY(api->AddResourceManager(&main));
    QVERIFY(api->AddResourceManager(&impostorAfter));
    api->CreateUI();
    QVERIFY(api->GetUI()->GetWidget());
    QCOMPARE(main.getterCalls, FakeHost::fillOrder());
    QCOMPARE(main.nameCalls, 45);
    QCOMPARE(impostorAfter.nameCalls, 0);
    api->Release();
    QVERIFY(loader.unload());
}

void TestPluginEntry::unloadDestroysInstance()
{
    QPluginLoader loader(QString::fromUtf8(pluginFile));
    QObject *root = loader.instance();
    QVERIFY(root);
    QVERIFY(loader.isLoaded());
    qobject_cast<IClientUIPluginAPI *>(root)->Release();
    QSignalSpy destroyed(root, &QObject::destroyed);
    QVERIFY(loader.unload());
    QCOMPARE(destroyed.count(), 1);
}

void TestPluginEntry::concurrentFirstCallers()
{
    // Threads that make the first call at once, again after each deletion, all get one
    // object; an orphan would show as a leak in the sanitizer build.
    QLibrary library(QString::fromUtf8(pluginFile));
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);
    constexpr int callers = 8;
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> ready{0};
        std::vector<QObject *> seen(callers, nullptr);
        std::vector<QThread *> threads;
        for (int caller = 0; caller < callers; ++caller) {
            threads.push_back(QThread::create([&, caller] {
                ready.fetch_add(1);
                while (ready.load() < callers)
                    QThread::yieldCurrentThread();
                seen[std::size_t(caller)] = instance();
            }));
            threads.back()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QVERIFY(seen[0]);
        for (QObject *object : seen)
            QCOMPARE(object, seen[0]);
        qobject_cast<IClientUIPluginAPI *>(seen[0])->Release();
        delete seen[0];
    }
    QVERIFY(library.unload());
}

QTEST_APPLESS_MAIN(TestPluginEntry)
#include "tst_plugin_entry.moc"
