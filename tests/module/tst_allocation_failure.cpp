// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Allocation failure inside the module, the Nth allocation of an operation failing for
// every N until the operation needs no more: the standard exception reaches the host,
// and the instance holder, the UI object pointer and the widget list are as they were.
// This host replaces operator new, which the module's allocations resolve to as well;
// the sanitizer build shows that a failed attempt leaks nothing.

#include "fake_host.h"
#include "loaded_plugin.h"
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#include <QtTest>

#include <QLibrary>

#include <cstdlib>
#include <new>

namespace {

// Allocations left before the one that fails on this thread; -1: none fails.
thread_local long allocationsBeforeFailure = -1;
// Blocks allocated by operator new and not yet freed, to see a leak in any build.
long liveAllocations = 0;

} // namespace

void *operator new(std::size_t size)
{
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void *memory = std::malloc(size ? size : 1)) {
        ++liveAllocations;
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    if (memory)
        --liveAllocations;
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    operator delete(memory);
}

using namespace LumoPluginAPI;

namespace {

// Runs operation with its first, second, ... allocation failing, and after each failure
// checks unchanged(); stops once the operation completes. Returns how many failed.
template <typename Operation, typename Check>
int failEachAllocation(Operation operation, Check unchanged)
{
    for (int failing = 0;; ++failing) {
        allocationsBeforeFailure = failing;
        bool threw = false;
        try {
            operation();
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        const bool failed = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        if (!failed)
            return failing;
        if (!threw || !unchanged())
            return -1;
    }
}

using InstanceFunction = QObject *(*)();

} // namespace

class TestAllocationFailure : public QObject
{
    Q_OBJECT

private slots:
    void pluginInstance();
    void createUi();
    void getWidget();
    void registryGrowth();
};

void TestAllocationFailure::pluginInstance()
{
    QLibrary library(QString::fromUtf8(PLUGIN_FILE));
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);

    // Once, so that what Qt sets up for the first object of a thread is in place.
    QObject *warmUp = instance();
    qobject_cast<IClientUIPluginAPI *>(warmUp)->Release();
    delete warmUp;

    QObject *made = nullptr;
    long liveAtStart = 0;
    const int failures = failEachAllocation(
        [&] {
            liveAtStart = liveAllocations;
            made = instance();
        },
        [&] {
            // The holder stayed empty: the next call makes an object.
            QObject *fresh = instance();
            auto *api = qobject_cast<IClientUIPluginAPI *>(fresh);
            if (!api || instance() != fresh || api->GetUI())
                return false;
            api->Release();
            delete fresh;
            // Nothing of the failed attempt is left.
            return liveAllocations == liveAtStart;
        });
    // The object, its QObject part, the registry and the holder's tracking of it.
    QVERIFY2(failures >= 4, "an allocation of qt_plugin_instance left the holder changed or leaked");
    QVERIFY(made);
    QCOMPARE(instance(), made);
    qobject_cast<IClientUIPluginAPI *>(made)->Release();
    delete made;
    QVERIFY(library.unload());
}

void TestAllocationFailure::createUi()
{
    LoadedPlugin plugin;
    QVERIFY(plugin.api);
    const int failures = failEachAllocation([&] { plugin.api->CreateUI(); },
                                            [&] { return plugin.api->GetUI() == nullptr; });
    QVERIFY(failures > 0);
    QVERIFY(plugin.api->GetUI());
}

void TestAllocationFailure::getWidget()
{
    LoadedPlugin plugin;
    FakeHost::TarnManager main("main");
    plugin.api->AddResourceManager(&main);
    plugin.api->CreateUI();
    IAbstractUI *ui = plugin.api->GetUI();

    IAbstractWidget *widget = nullptr;
    const int failures = failEachAllocation([&] { widget = ui->GetWidget(); },
                                            [&] { return ui->FindWidget("AlarmManagerUI") == nullptr; });
    QVERIFY(failures > 45); // the host's names and records fail too, at every step
    QVERIFY(widget);
    QCOMPARE(ui->GetWidget(), widget);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
}

void TestAllocationFailure::registryGrowth()
{
    // The fifth manager outgrows the registry's first storage.
    std::vector<std::unique_ptr<FakeHost::Manager>> managers;
    ResourceManagerRegistry registry;
    for (int index = 0; index < 5; ++index)
        managers.push_back(std::make_unique<FakeHost::Manager>(std::to_string(index), "M" + std::to_string(index)));
    for (int index = 0; index < 4; ++index)
        QVERIFY(registry.AddUnique(managers[std::size_t(index)].get()));
    ResourceManagerRegistry::ManagerList before;
    registry.CopyTo(before);

    long liveAtStart = 0;
    bool added = false;
    const int failures = failEachAllocation(
        [&] {
            liveAtStart = liveAllocations;
            added = registry.AddUnique(managers[4].get());
        },
        [&] {
            if (liveAllocations != liveAtStart)
                return false;
            ResourceManagerRegistry::ManagerList now;
            registry.CopyTo(now);
            return now == before && registry.FindByName("M3") == managers[3].get();
        });
    QCOMPARE(failures, 1);
    QVERIFY(added);
    QCOMPARE(registry.FindByName("M4"), static_cast<IAbstractResourceManager *>(managers[4].get()));
}

QTEST_GUILESS_MAIN(TestAllocationFailure)
#include "tst_allocation_failure.moc"
