// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Real unload: the module is unmapped and mapped again on every cycle, and comes back
// each time with a fresh plug-in object, an empty registry and an all-null table.

#include "expected_entry.h"
#include "fake_host.h"
#include "module_memory.h"

#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginContract/plugin_api.h>
#include "table_image.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QPluginLoader>

#include <dlfcn.h>
#include <malloc.h>


using namespace LumoPluginAPI;

namespace {

const char pluginFile[] = PLUGIN_FILE;

bool mapped()
{
    return LumoPluginTestKit::IsMapped(QString::fromUtf8(pluginFile));
}

TableImage tableAt(quintptr address)
{
    return ModuleMemory::readTable(address);
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

class TestReload : public QObject
{
    Q_OBJECT

private slots:
    void reloadCycles();
    void closingTheLibraryLeavesThePluginObject();
};

void TestReload::reloadCycles()
{
    const quintptr offset = ModuleMemory::tableOffset(pluginFile);
    QVERIFY2(offset != 0, "the module's symbol table names no manager table");
    QVERIFY(!mapped());

    FakeHost::TarnManager main("main");
    FakeHost::Manager other("other", "Other");
    const TableImage filled = expectedImage(&main);

    const int maxCycles = 300;
    const int warmUp = 10;
    QElapsedTimer clock;
    clock.start();
    std::size_t heapAfterWarmUp = 0;
    int cycle = 0;
    for (; cycle < maxCycles && (cycle < 30 || clock.elapsed() < 20000); ++cycle) {
        QPluginLoader loader(QString::fromUtf8(pluginFile));
        loader.setLoadHints(QLibrary::LoadHints());
        QVERIFY(!(loader.loadHints() & QLibrary::PreventUnloadHint));

        QObject *root = loader.instance();
        QVERIFY2(root, qPrintable(loader.errorString()));
        QVERIFY(mapped());
        const quintptr table = ModuleMemory::tableAddress(root->metaObject(), offset);
        QVERIFY(table != 0);
        QCOMPARE(tableAt(table), expectedImage(nullptr));

        auto *api = qobject_cast<IClientUIPluginAPI *>(root);
        QVERIFY(api);
        QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
        // The registry is empty: managers of the last cycle are taken again.
        QVERIFY(api->AddResourceManager(&other));
        QVERIFY(api->AddResourceManager(&main));
        api->CreateUI();
        IAbstractWidget *widget = api->GetUI()->GetWidget();
        QVERIFY(widget);
        QCOMPARE(tableAt(table), filled);
        const QString difference = ExpectedEntry::difference(LumoPluginHost::readEntry(widget));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        api->Release();
        QCOMPARE(tableAt(table), filled);
        QCOMPARE(main.getterCalls, FakeHost::fillOrder());
        main.getterCalls.clear();

        QSignalSpy destroyed(root, &QObject::destroyed);
        QVERIFY(loader.unload());
        QCOMPARE(destroyed.count(), 1);
        QVERIFY2(!mapped(), qPrintable(QString("still mapped after cycle %1").arg(cycle)));

        if (cycle == warmUp - 1)
            heapAfterWarmUp = heapInUse();
    }

#if !defined(__SANITIZE_ADDRESS__)
    // The heap in use does not grow from cycle to cycle once the first ones are done.
    const std::size_t heapAtEnd = heapInUse();
    const qint64 growth = qint64(heapAtEnd) - qint64(heapAfterWarmUp);
    qInfo("%d reload cycles in %lld ms; heap in use after %d cycles %zu bytes, at the end %zu bytes",
          cycle, clock.elapsed(), warmUp, heapAfterWarmUp, heapAtEnd);
    QVERIFY2(growth < 16 * 1024, qPrintable(QString("heap grew by %1 bytes").arg(growth)));
#else
    Q_UNUSED(heapAfterWarmUp)
    qInfo("%d reload cycles in %lld ms", cycle, clock.elapsed());
#endif
}

void TestReload::closingTheLibraryLeavesThePluginObject()
{
    // A host that closes the library itself rather than through QPluginLoader: the
    // holder's clean-up lets go of the plug-in object and does not delete it. Its code
    // went with the library, so the host can only leave it be; it stays reachable here.
    static QObject *leftBehind = nullptr;
    static bool destroyed = false;
    QVERIFY(!mapped());
    void *library = dlopen(pluginFile, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(dlsym(library, "qt_plugin_instance"));
    QVERIFY(instance);
    leftBehind = instance();
    QVERIFY(leftBehind);
    QObject::connect(leftBehind, &QObject::destroyed, [] { destroyed = true; });
    qobject_cast<IClientUIPluginAPI *>(leftBehind)->Release();

    QCOMPARE(dlclose(library), 0);
    QVERIFY(!mapped());
    QVERIFY(!destroyed);
}

QTEST_GUILESS_MAIN(TestReload)
#include "tst_reload.moc"
