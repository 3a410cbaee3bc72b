// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// A host built apart, in one of the forms that a host may declare the contract in (see
// host_declarations.h): the module, loaded from its file, must take its main manager
// and fill the table with the exact 45 values in step order, and must turn away a
// manager that only reports the main manager's name. The device-function manager
// goes through the contract's registry, built into a probe library.

#include "expected_table.h"
#include "host_declarations.h"
#include "module_memory.h"

#include <QtTest>

#include <QPluginLoader>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace LumoPluginAPI;
using DeviceFuncLogical::IDeviceFunctionManager;

namespace {

// Loads the module, hands it managers built from the host's own declarations, and reads the
// module's manager table out of memory to compare it with the expected values. The class blocks
// below give every form a MainManager and a DeviceManager that are constructed alike, so the two
// tests are written once for all forms. A Recorder shared by the genuine manager and the impostor
// notes each getter call, so the calls made can be checked as well as the values stored.
// deviceFunction leaves the module out and sends pointers through the probe library's conversion
// function.
const char pluginFile[] = PLUGIN_FILE;
const char probeFile[] = REGISTRY_PROBE_FILE;

// What the host's getters were asked, and the distinct value each returns.
struct Recorder
{
    void *record(int position)
    {
        calls.push_back(position);
        return value(position);
    }
    // Getters give made-up addresses that are there to be compared, not followed. Sixteen bytes
    // apart, they differ for each position: position 2 gives 0x7100020 and position 59 gives
    // 0x71003B0. None is null, which stands for an empty entry.
    static void *value(int position) { return reinterpret_cast<void *>(0x7100000 + quintptr(position) * 16); }

    std::vector<int> calls;
};

#define HOST_IMPLEMENT_GETTER(N) \
    void *Get##N() override { return m_recorder.record(N); }
#define HOST_IMPLEMENT_OTHER(N) \
    void *Other##N() override { return m_recorder.record(N); }
// Overrides positions 2 to 59, which have the same names in every form; positions 0 and 1 differ
// from form to form and are written out in the classes. The override keyword makes the compiler
// reject a name that the declarations lack.
#define HOST_TARN_IMPLEMENTATION HOST_TARN_POSITIONS(HOST_IMPLEMENT_GETTER, HOST_IMPLEMENT_OTHER)

// Looks like ITarnManager in every slot, under a name of the host's own.
class TarnLookalike
{
public:
    virtual ~TarnLookalike() {}
    virtual void *Other1() = 0;
    HOST_TARN_OPERATIONS
};

#if HOST_FORM == 4
// The virtual base lets PlainManager and ITarnManager share one IAbstractResourceManager in
// MainManager, so that PlainManager's GetName overrides the one ITarnManager brings. With a plain
// base MainManager would stay abstract.
class PlainManager : public virtual IAbstractResourceManager
#else
class PlainManager : public IAbstractResourceManager
#endif
{
public:
    explicit PlainManager(std::string name) : m_name(std::move(name)) {}
    virtual ~PlainManager() {}
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

// Gives the right name and has the right slots, but does not derive from ITarnManager. It writes
// to the same Recorder as the genuine manager, so a single getter called on it by mistake would
// show in calls.
class Impostor final : public PlainManager, public TarnLookalike
{
public:
    Impostor(std::string name, Recorder &recorder) : PlainManager(std::move(name)), m_recorder(recorder) {}
    void *Other1() override { return m_recorder.record(1); }
    HOST_TARN_IMPLEMENTATION

private:
    Recorder &m_recorder;
};

#if HOST_FORM == 1

class MainManager final : public IAbstractResourceManager, public ITarnManager
{
public:
    MainManager(std::string name, Recorder &recorder) : m_name(std::move(name)), m_recorder(recorder) {}
    std::string GetName() override { return m_name; }
    void *Other1() override { return m_recorder.record(1); }
    HOST_TARN_IMPLEMENTATION

private:
    std::string m_name;
    Recorder &m_recorder;
};

class DeviceManager final : public IAbstractResourceManager, public IDeviceFunctionManager
{
public:
    std::string GetName() override { return "DeviceFunction"; }
};

#elif HOST_FORM == 2

class MainManager final : public ITarnManager, public IAbstractResourceManager
{
public:
    MainManager(std::string name, Recorder &recorder) : m_name(std::move(name)), m_recorder(recorder) {}
    void *Other0() override { return m_recorder.record(0); }
    std::string GetName() override { return m_name; }
    HOST_TARN_IMPLEMENTATION

private:
    std::string m_name;
    Recorder &m_recorder;
};

class DeviceManager final : public IDeviceFunctionManager, public IAbstractResourceManager
{
public:
    std::string GetName() override { return "DeviceFunction"; }
};

#elif HOST_FORM == 3

class MainManager final : public ITarnManager
{
public:
    MainManager(std::string name, Recorder &recorder) : m_name(std::move(name)), m_recorder(recorder) {}
    std::string GetName() override { return m_name; }
    HOST_TARN_IMPLEMENTATION

private:
    std::string m_name;
    Recorder &m_recorder;
};

class DeviceManager final : public IDeviceFunctionManager
{
public:
    std::string GetName() override { return "DeviceFunction"; }
};

#elif HOST_FORM == 4

// GetName comes from PlainManager, across the shared virtual base.
class MainManager final : public PlainManager, public ITarnManager
{
public:
    MainManager(std::string name, Recorder &recorder) : PlainManager(std::move(name)), m_recorder(recorder) {}
    HOST_TARN_IMPLEMENTATION

private:
    Recorder &m_recorder;
};

class DeviceManager final : public PlainManager, public IDeviceFunctionManager
{
public:
    DeviceManager() : PlainManager("DeviceFunction") {}
};

#elif HOST_FORM == 5

// Has a virtual table and data of its own, so as first base it moves the manager interface away
// from the start of the object.
class Logged
{
public:
    virtual ~Logged() {}
    virtual void Log(const char *) {}
    int level = 0;
};

class ManagerBase : public ITarnManager
{
public:
    explicit ManagerBase(std::string name) : m_name(std::move(name)) {}
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

class RecordingManager : public Logged, public ManagerBase
{
public:
    RecordingManager(std::string name, Recorder &recorder) : ManagerBase(std::move(name)), m_recorder(recorder) {}
    HOST_TARN_IMPLEMENTATION

private:
    Recorder &m_recorder;
};

class MainManager final : public RecordingManager
{
public:
    using RecordingManager::RecordingManager;
};

class DeviceManager final : public Logged, public IDeviceFunctionManager
{
public:
    std::string GetName() override { return "DeviceFunction"; }
};

#endif

// A loaded module, released and unloaded at the end of a row.
struct LoadedModule
{
    LoadedModule() : loader(QString::fromUtf8(pluginFile))
    {
        root = loader.instance();
        api = qobject_cast<IClientUIPluginAPI *>(root);
    }
    // Runs also when a QVERIFY leaves the test early. Release comes first, as its code lies in the
    // module that unload may take out of memory; without an api there is nothing to release.
    ~LoadedModule()
    {
        if (api)
            api->Release();
        loader.unload();
    }

    QPluginLoader loader;
    QObject *root = nullptr;
    IClientUIPluginAPI *api = nullptr;
};

} // namespace

class TestHostForm : public QObject
{
    Q_OBJECT

private slots:
    void fill_data();
    void fill();
    void deviceFunction_data();
    void deviceFunction();
};

void TestHostForm::fill_data()
{
    QTest::addColumn<bool>("impostor");
    QTest::newRow("main manager") << false;
    QTest::newRow("impostor named TarnPluginManager") << true;
}

void TestHostForm::fill()
{
    QFETCH(bool, impostor);
    LoadedModule module;
    QVERIFY2(module.api, qPrintable(module.loader.errorString()));
    const quintptr table =
        ModuleMemory::tableAddress(module.root->metaObject(), ModuleMemory::tableOffset(pluginFile));
    QVERIFY2(table != 0, "the module's symbol table names no manager table");

    Recorder recorder;
    PlainManager other("Other");
    MainManager main("TarnPluginManager", recorder);
    Impostor lookalike("TarnPluginManager", recorder);
    IAbstractResourceManager *candidate = impostor ? static_cast<IAbstractResourceManager *>(&lookalike)
                                                   : static_cast<IAbstractResourceManager *>(&main);
    // Registration takes the impostor too: the answer is true for both, and only the fill tells
    // them apart. The manager named Other goes first, so a lookup has to pass over a name that
    // does not match.
    QVERIFY(module.api->AddResourceManager(&other));
    QVERIFY(module.api->AddResourceManager(candidate));
    module.api->CreateUI();
    QVERIFY(module.api->GetUI()->GetWidget());
    QCOMPARE(module.api->GetUI()->GetWidget()->GetWidgetName(), std::string("AlarmManagerUI"));

    ModuleMemory::Table expected{};
    for (int position = 0; position < ExpectedTable::Positions; ++position) {
        // A negative source marks an entry that stays null even with the genuine manager; with the
        // impostor every entry does.
        const int source = ExpectedTable::tableSources()[std::size_t(position)];
        expected[std::size_t(position)] = source < 0 || impostor ? nullptr : Recorder::value(source);
    }
    QCOMPARE(ModuleMemory::readTable(table), expected);
    // GetWidget was called twice above, yet the calls must be those of one fill, in order; a
    // second fill would double the list.
    QCOMPARE(recorder.calls, impostor ? std::vector<int>() : ExpectedTable::fillOrder());
}

void TestHostForm::deviceFunction_data()
{
    QTest::addColumn<bool>("impostor");
    QTest::newRow("device-function manager") << false;
    QTest::newRow("impostor named DeviceFunction") << true;
}

void TestHostForm::deviceFunction()
{
    QFETCH(bool, impostor);
    void *probe = dlopen(probeFile, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(probe, dlerror());
    using Convert = void *(*)(void *);
    auto convert = reinterpret_cast<Convert>(dlsym(probe, "lumo_probe_device_function"));
    QVERIFY(convert);

    DeviceManager device;
    PlainManager lookalike("DeviceFunction");
    IAbstractResourceManager *candidate = impostor ? static_cast<IAbstractResourceManager *>(&lookalike)
                                                   : static_cast<IAbstractResourceManager *>(&device);
    // The conversion must give the address of the IDeviceFunctionManager part, which need not be
    // the address handed in: in form 1 that part follows the IAbstractResourceManager base, while
    // in form 3 both share one address. Void pointers are compared, so no cast adjusts them.
    void *expected = impostor ? nullptr : static_cast<void *>(static_cast<IDeviceFunctionManager *>(&device));
    QCOMPARE(convert(candidate), expected);
    dlclose(probe);
}

QTEST_GUILESS_MAIN(TestHostForm)
#include "host_form.moc"
