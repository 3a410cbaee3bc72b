// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The registry of the host's managers and the fill of the manager table from it.

#include "fake_host.h"
#include <LumoPluginContract/manager_table.h>
#include "table_image.h"
#include <LumoPluginContract/resource_manager_registry.h>

#include <QtTest>

#include <cstring>
#include <memory>

using namespace LumoPluginAPI;
using FakeHost::Manager;
using FakeHost::TarnManager;

namespace {

// A different non-null value for each position, so that a pointer written to the wrong place shows
// up. Position 3 gives 0xdead0018. These values are only compared and must never be dereferenced.
void *sentinel(int position)
{
    return reinterpret_cast<void *>(std::uintptr_t(0xdead0000) + std::uintptr_t(position) * 8);
}

// A table whose every position holds a sentinel, to see which ones a fill writes.
void preset(ManagerTable &table)
{
    TableImage image;
    for (int position = 0; position < ManagerTablePositions; ++position)
        image[std::size_t(position)] = sentinel(position);
    // Writes all 64 positions at once as raw memory, those that no getter fills included. The cast
    // to void * tells the compiler that overwriting the object's bytes is meant.
    std::memcpy(static_cast<void *>(&table), image.data(), sizeof table);
}

// Splits first and decodes afterwards, so an encoded separator would stay inside its name. Empty
// parts are kept: "A||B|" gives "A", "", "B" and "". "Tarn%00X" becomes six bytes with a zero in
// the middle, which std::string preserves. The result always has at least one name, which lets
// findByName() take the front of a split query.
std::vector<std::string> splitNames(const QString &list)
{
    std::vector<std::string> names;
    for (const QString &name : list.split(QLatin1Char('|')))
        names.push_back(QByteArray::fromPercentEncoding(name.toUtf8()).toStdString());
    return names;
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestResourceManagerRegistry : public QObject
{
    Q_OBJECT

private slots:
    void addUniqueByIdentity();
    void nullEntry();
    void findByName_data();
    void findByName();
    void findByNameEmptyRegistry();
    void copyTo();
    void forgetManagers();
    void managersAddedDuringLookup_data();
    void managersAddedDuringLookup();
    void copiesAndMoves();
    void deviceFunctionManager();
    void accessorsCallTheirGetter();
    void accessorsWithoutMainManager_data();
    void accessorsWithoutMainManager();
    void hostExceptionsPassThrough();

    void fillPositions_data();
    void fillPositions();
    void fillCallsGettersInStepOrder();
    void fillWithoutMainManager_data();
    void fillWithoutMainManager();
    void fillOverwritesWithNewResults();
    void fillStopsAtThrowingGetter();
    void processTable();
};

void TestResourceManagerRegistry::addUniqueByIdentity()
{
    // Two of the three share the name "A", so a registry that compared names instead of addresses
    // would refuse the third.
    Manager a("a", "A"), b("b", "B"), sameName("a2", "A");
    ResourceManagerRegistry registry;
    QVERIFY(registry.AddUnique(&a));
    QVERIFY(!registry.AddUnique(&a));
    QVERIFY(registry.AddUnique(&b));
    QVERIFY(registry.AddUnique(&sameName));
    QVERIFY(!registry.AddUnique(&b));

    ResourceManagerRegistry::ManagerList list;
    QVERIFY(registry.CopyTo(list));
    // Entries come back in the order in which they were added, and the refused duplicates left no
    // trace.
    QCOMPARE(list, (ResourceManagerRegistry::ManagerList{&a, &b, &sameName}));
    // Neither adding nor copying may call into a manager; a sum of 0 shows that none was asked its
    // name.
    QCOMPARE(a.nameCalls + b.nameCalls + sameName.nameCalls, 0);
}

void TestResourceManagerRegistry::nullEntry()
{
    Manager a("a", "");
    ResourceManagerRegistry registry;
    // Null counts as an entry like any other pointer: accepted once, then refused as a duplicate.
    QVERIFY(registry.AddUnique(nullptr));
    QVERIFY(!registry.AddUnique(nullptr));
    QVERIFY(registry.AddUnique(&a));

    // The null entry is skipped, even for the empty name that a null name would suggest.
    QCOMPARE(registry.FindByName(""), static_cast<IAbstractResourceManager *>(&a));
    QCOMPARE(registry.FindByName("x"), static_cast<IAbstractResourceManager *>(nullptr));

    ResourceManagerRegistry::ManagerList list;
    registry.CopyTo(list);
    // Lookups skip the null entry, but it keeps its place in the list.
    QCOMPARE(list, (ResourceManagerRegistry::ManagerList{nullptr, &a}));
}

void TestResourceManagerRegistry::findByName_data()
{
    // Names separated by '|', percent-encoded where they hold odd bytes.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("query");
    // Index in names of the manager to be found, or -1 for none.
    QTest::addColumn<int>("found");
    // Calls of GetName on each manager, in the order of names. "1,1,0" says that the walk stopped
    // at the second and left the third alone.
    QTest::addColumn<QString>("nameCalls");

    QTest::newRow("exact, asks up to the match") << "A|TarnPluginManager|B" << "TarnPluginManager" << 1 << "1,1,0";
    QTest::newRow("same name, first wins") << "X|TarnPluginManager|TarnPluginManager" << "TarnPluginManager" << 1 << "1,1,0";
    QTest::newRow("other letter case") << "TarnPluginManager" << "tarnpluginmanager" << -1 << "1";
    QTest::newRow("trailing blank in query") << "TarnPluginManager" << "TarnPluginManager " << -1 << "1";
    QTest::newRow("trailing blank in name") << "TarnPluginManager%20" << "TarnPluginManager" << -1 << "1";
    QTest::newRow("prefix") << "TarnPluginManager" << "TarnPlugin" << -1 << "1";
    // A comparison that ended at the zero byte would take the first entry for "Tarn"; the whole
    // length counts, so the second is found.
    QTest::newRow("embedded zero byte") << "Tarn%00X|Tarn" << "Tarn" << 1 << "1,1";
    QTest::newRow("embedded zero byte, exact") << "Tarn|Tarn%00X" << "Tarn%00X" << 1 << "1,1";
    // The names are "A", "", "B" and "". The first empty one matches, so the last two are not
    // asked.
    QTest::newRow("empty name") << "A||B|" << "" << 1 << "1,1,0,0";
    QTest::newRow("no match asks all") << "A|B|C" << "D" << -1 << "1,1,1";
}

void TestResourceManagerRegistry::findByName()
{
    QFETCH(QString, names);
    QFETCH(QString, query);
    QFETCH(int, found);
    QFETCH(QString, nameCalls);

    // The registry holds plain pointers. Owning each manager separately keeps its address valid
    // while this vector grows.
    std::vector<std::unique_ptr<Manager>> managers;
    ResourceManagerRegistry registry;
    for (const std::string &name : splitNames(names)) {
        managers.push_back(std::make_unique<Manager>(std::to_string(managers.size()), name));
        QVERIFY(registry.AddUnique(managers.back().get()));
    }

    // The query goes through the same decoding as the names, so it can hold a zero byte as well.
    const std::string wanted = splitNames(query).front();
    IAbstractResourceManager *expected = found < 0 ? nullptr : managers[std::size_t(found)].get();
    QCOMPARE(registry.FindByName(wanted), expected);

    QStringList calls;
    // Builds the text that the row expects, one count for each manager.
    for (const auto &manager : managers)
        calls << QString::number(manager->nameCalls);
    QCOMPARE(calls.join(QLatin1Char(',')), nameCalls);
}

void TestResourceManagerRegistry::findByNameEmptyRegistry()
{
    ResourceManagerRegistry registry;
    QCOMPARE(registry.FindByName("TarnPluginManager"), static_cast<IAbstractResourceManager *>(nullptr));
    QCOMPARE(registry.FindByName(""), static_cast<IAbstractResourceManager *>(nullptr));
}

void TestResourceManagerRegistry::copyTo()
{
    Manager a("a", "A"), b("b", "B"), other("o", "O");
    // Starts with entries of its own, to show that CopyTo replaces the list's contents and does
    // not append to them.
    ResourceManagerRegistry::ManagerList list{&other, &other, nullptr};

    ResourceManagerRegistry empty;
    // An empty registry still reports success, and the caller's old entries are gone.
    QVERIFY(empty.CopyTo(list));
    QVERIFY(list.empty());

    ResourceManagerRegistry registry;
    registry.AddUnique(&b);
    registry.AddUnique(nullptr);
    registry.AddUnique(&a);
    list = {&other};
    QVERIFY(registry.CopyTo(list));
    // The order of adding is kept, with null in the middle; nothing is sorted by name or address.
    QCOMPARE(list, (ResourceManagerRegistry::ManagerList{&b, nullptr, &a}));
}

void TestResourceManagerRegistry::forgetManagers()
{
    // A lookup under way when the managers are forgotten (from within a GetName) asks
    // no one after and finds nothing; the managers themselves are left alone.
    Manager first("first", "First");
    FakeHost::TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&first);
    registry.AddUnique(&main);
    // Runs inside the lookup's call of first.GetName(), so the list is emptied while FindByName is
    // still walking it.
    first.onGetName = [&] { registry.ForgetManagers(); };
    QCOMPARE(registry.FindByName("TarnPluginManager"), static_cast<IAbstractResourceManager *>(nullptr));
    QCOMPARE(first.nameCalls, 1);
    // main has the wanted name and stood next in line, yet it is not asked once the entries are
    // gone.
    QCOMPARE(main.nameCalls, 0);

    ResourceManagerRegistry::ManagerList list{&first};
    QVERIFY(registry.CopyTo(list));
    QVERIFY(list.empty());
    // Forgetting also clears what the duplicate check compares against, so the same pointer can be
    // added again.
    QVERIFY(registry.AddUnique(&main));
    QCOMPARE(registry.FindByName("TarnPluginManager"), static_cast<IAbstractResourceManager *>(&main));
}

void TestResourceManagerRegistry::managersAddedDuringLookup_data()
{
    // A host that registers managers from within the first GetName of a lookup, enough
    // of them for the list's storage to move. A walk that kept the storage it started
    // with reads freed memory (the sanitizer build reports it); one that kept the count
    // never asks the managers added.
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("found"); // 1: the entry after the caller; 2 + n: the nth added

    QTest::newRow("entry after the caller, storage moved") << 64 << "Second" << 1;
    QTest::newRow("first added") << 1 << "Added0" << 2;
    // The caller and "Second" take indexes 0 and 1, so Added63 sits at 2 + 63 = 65, the last of 66
    // entries.
    QTest::newRow("last added, storage moved") << 64 << "Added63" << 2 + 63;
    QTest::newRow("no match, every added asked") << 64 << "Absent" << -1;
}

void TestResourceManagerRegistry::managersAddedDuringLookup()
{
    QFETCH(int, added);
    QFETCH(QString, query);
    QFETCH(int, found);

    Manager caller("caller", "Caller"), second("second", "Second");
    std::vector<std::unique_ptr<Manager>> late;
    // The managers are made before the lookup, so that the callback does nothing but register
    // them.
    for (int index = 0; index < added; ++index) {
        const std::string name = "Added" + std::to_string(index);
        late.push_back(std::make_unique<Manager>(name, name));
    }
    ResourceManagerRegistry registry;
    QVERIFY(registry.AddUnique(&caller));
    QVERIFY(registry.AddUnique(&second));
    bool registered = false;
    // AddUnique stands on the left of ||, so it runs for every manager even after registered has
    // become true. Were the callback to run again, the refused duplicates could not reset the
    // flag.
    caller.onGetName = [&] {
        for (const auto &manager : late)
            registered = registry.AddUnique(manager.get()) || registered;
    };

    // The order that the registry should end up with: the two initial entries, then the late ones
    // as they were added.
    std::vector<Manager *> entries{&caller, &second};
    for (const auto &manager : late)
        entries.push_back(manager.get());
    IAbstractResourceManager *const expected = found < 0 ? nullptr : entries[std::size_t(found)];
    QCOMPARE(registry.FindByName(query.toStdString()), expected);
    // Shows that the callback ran and that the registry accepted entries in the middle of a
    // lookup.
    QVERIFY(registered);

    // Asked once each up to the match, in their turn, and none after it.
    const std::size_t asked = found < 0 ? entries.size() : std::size_t(found) + 1;
    // With "Second" found at index 1, asked is 2: the caller and second are asked once and none of
    // the 64 late ones. With no match, all 66 are asked.
    for (std::size_t index = 0; index < entries.size(); ++index)
        QCOMPARE(entries[index]->nameCalls, index < asked ? 1 : 0);
    ResourceManagerRegistry::ManagerList list;
    registry.CopyTo(list);
    // Building the list from the range turns each Manager pointer into the interface pointer that
    // the registry stores.
    QCOMPARE(list, ResourceManagerRegistry::ManagerList(entries.begin(), entries.end()));
}

void TestResourceManagerRegistry::copiesAndMoves()
{
    Manager a("a", "A"), b("b", "B"), c("c", "C");
    ResourceManagerRegistry registry;
    registry.AddUnique(&a);
    registry.AddUnique(nullptr);
    registry.AddUnique(&b);
    const ResourceManagerRegistry::ManagerList entries{&a, nullptr, &b};
    ResourceManagerRegistry::ManagerList list;

    // A copy has storage of its own: adding to it leaves the original as it was.
    ResourceManagerRegistry copy(registry);
    QVERIFY(copy.AddUnique(&c));
    registry.CopyTo(list);
    QCOMPARE(list, entries);
    copy.CopyTo(list);
    QCOMPARE(list, (ResourceManagerRegistry::ManagerList{&a, nullptr, &b, &c}));
    // Assignment replaces what the target held, so &c, added to the copy alone, is gone
    // afterwards.
    copy = registry;
    copy.CopyTo(list);
    QCOMPARE(list, entries);

    // A move takes the entries and leaves an empty registry that still works.
    ResourceManagerRegistry moved(std::move(copy));
    moved.CopyTo(list);
    QCOMPARE(list, entries);
    // The moved-from registry is used again on purpose: it has to be empty, find nothing and
    // accept new entries.
    copy.CopyTo(list);
    QVERIFY(list.empty());
    QCOMPARE(copy.FindByName("A"), static_cast<IAbstractResourceManager *>(nullptr));
    // Gives the target an entry of its own, so that the move assignment below has something to
    // discard.
    QVERIFY(copy.AddUnique(&c));
    copy = std::move(moved);
    copy.CopyTo(list);
    QCOMPARE(list, entries);
    QCOMPARE(copy.FindByName("B"), static_cast<IAbstractResourceManager *>(&b));
}

void TestResourceManagerRegistry::deviceFunctionManager()
{
    ResourceManagerRegistry registry;
    QCOMPARE(registry.GetDeviceFunctionManager(), static_cast<DeviceFuncLogical::IDeviceFunctionManager *>(nullptr));

    Manager impostor("impostor", "DeviceFunction");
    FakeHost::DeviceFunctionManager device("device");
    // The impostor has the name but not the type, and it comes first. The lookup settles on the
    // first entry of that name and the conversion then fails, so the real manager behind it is not
    // reached.
    registry.AddUnique(&impostor);
    registry.AddUnique(&device);
    QCOMPARE(registry.GetDeviceFunctionManager(), static_cast<DeviceFuncLogical::IDeviceFunctionManager *>(nullptr));

    ResourceManagerRegistry proper;
    proper.AddUnique(&device);
    QCOMPARE(proper.GetDeviceFunctionManager(), static_cast<DeviceFuncLogical::IDeviceFunctionManager *>(&device));
}

void TestResourceManagerRegistry::accessorsCallTheirGetter()
{
    // Stands ahead of the main manager, so its count of GetName calls tells how many lookups were
    // made.
    Manager first("first", "Other");
    TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&first);
    registry.AddUnique(&main);

    std::vector<int> expectedCalls;
// Checks that accessor N returns the pointer the recording manager hands out for getter N, and
// notes N so that the order of the getter calls can be compared as a whole. A different pointer
// for each getter exposes two accessors that were swapped.
#define CHECK_ACCESSOR(N) \
    QCOMPARE(static_cast<void *>(registry.GetTarnManagerPart<N>()), main.distinct(N)); \
    expectedCalls.push_back(N);
    // Expands the check for every getter position in the contract's list. The counts of 55 below
    // are the length of that list, so they change with it.
    LUMO_TARN_GETTER_POSITIONS(CHECK_ACCESSOR)
#undef CHECK_ACCESSOR
    QCOMPARE(main.getterCalls, expectedCalls);
    // Nothing is remembered between accessor calls: each looked the manager up again.
    QCOMPARE(first.nameCalls, 55);
    QCOMPARE(main.nameCalls, 55);

    // A getter's null result reaches the caller as null.
    main.results[46] = nullptr;
    QCOMPARE(registry.GetTarnManagerPart<46>(), static_cast<TarnPart<46> *>(nullptr));
}

void TestResourceManagerRegistry::accessorsWithoutMainManager_data()
{
    // Whether a manager of the right name but the wrong type is registered ahead of a genuine one.
    QTest::addColumn<bool>("impostorFirst");
    QTest::newRow("no main manager") << false;
    QTest::newRow("first of the name is no ITarnManager") << true;
}

void TestResourceManagerRegistry::accessorsWithoutMainManager()
{
    QFETCH(bool, impostorFirst);
    Manager impostor("impostor", "TarnPluginManager");
    // A genuine ITarnManager whose name has one character too many: the type alone does not make
    // it the main manager.
    TarnManager misnamed("misnamed", nullptr, "TarnPluginManager2");
    TarnManager later("later");
    ResourceManagerRegistry registry;
    registry.AddUnique(&misnamed);
    if (impostorFirst) {
        registry.AddUnique(&impostor);
        // Would serve as the main manager if the lookup went on past the impostor.
        registry.AddUnique(&later);
    }

    QCOMPARE(registry.GetTarnManager(), static_cast<ITarnManager *>(nullptr));
// Every accessor has to return null when there is no main manager, without calling a getter on the
// managers that were passed over.
#define CHECK_NULL(N) QCOMPARE(registry.GetTarnManagerPart<N>(), static_cast<TarnPart<N> *>(nullptr));
    LUMO_TARN_GETTER_POSITIONS(CHECK_NULL)
#undef CHECK_NULL
    QVERIFY(misnamed.getterCalls.empty());
    QVERIFY(later.getterCalls.empty());
    // Holds in both rows: in one the manager is not registered, in the other the impostor ahead of
    // it ends each lookup.
    QCOMPARE(later.nameCalls, 0);
}

void TestResourceManagerRegistry::hostExceptionsPassThrough()
{
    Manager failing("failing", "A");
    // Makes GetName throw a HostError while the flag is set.
    failing.throwOnName = true;
    Manager after("after", "B");
    ResourceManagerRegistry registry;
    registry.AddUnique(&failing);
    registry.AddUnique(&after);
    // The wanted manager comes second, so the exception from the first has to leave FindByName
    // instead of being swallowed and the entry skipped.
    QVERIFY_EXCEPTION_THROWN(registry.FindByName("B"), FakeHost::HostError);

    // The registry keeps what it had.
    failing.throwOnName = false;
    QCOMPARE(registry.FindByName("B"), static_cast<IAbstractResourceManager *>(&after));
}

// One row for each position, so that a failure names the position that is wrong.
void TestResourceManagerRegistry::fillPositions_data()
{
    QTest::addColumn<int>("position");
    for (int position = 0; position < ManagerTablePositions; ++position)
        QTest::addRow("position %d", position) << position;
}

void TestResourceManagerRegistry::fillPositions()
{
    QFETCH(int, position);
    TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&main);

    ManagerTable table;
    // The sentinels tell a position that the fill wrote from one that it left alone.
    preset(table);
    QVERIFY(registry.FillManagerTable(&table));

    const int source = FakeHost::tableSources()[std::size_t(position)];
    // Position 4 is filled by getter 46, so it has to hold main.distinct(46). Position 0 has
    // source -1 and has to keep its sentinel.
    void *expected = source < 0 ? sentinel(position) : main.distinct(source);
    QCOMPARE(imageOf(table)[std::size_t(position)], expected);
}

void TestResourceManagerRegistry::fillCallsGettersInStepOrder()
{
    // One log shared by all three managers, so that it records how their calls interleave and not
    // just how many there were.
    FakeHost::CallLog log;
    Manager before("before", "Other", &log);
    TarnManager main("main", &log);
    // Has the main manager's name but comes after it, so no lookup gets as far as asking it.
    Manager after("after", "TarnPluginManager", &log);
    ResourceManagerRegistry registry;
    registry.AddUnique(&before);
    registry.AddUnique(&main);
    registry.AddUnique(&after);

    ManagerTable table;
    QVERIFY(registry.FillManagerTable(&table));

    // Each step looks the main manager up by name afresh, then calls its getter.
    FakeHost::CallLog expected;
    // Three calls for each of the 45 steps, 135 in all, beginning with before's name, main's name
    // and getter 2. A fill that kept the manager between steps would leave the name calls out.
    for (int position : FakeHost::fillOrder()) {
        expected.push_back({"before", FakeHost::GetNameCall});
        expected.push_back({"main", FakeHost::GetNameCall});
        expected.push_back({"main", position});
    }
    // Compared first because a failure here prints both lengths, whereas the check of the contents
    // says only that they differ.
    QCOMPARE(log.size(), expected.size());
    QVERIFY(log == expected);
    QCOMPARE(main.nameCalls, 45);
    QCOMPARE(after.nameCalls, 0);
}

void TestResourceManagerRegistry::fillWithoutMainManager_data()
{
    // The same two situations as for the accessors: no manager of the name, or an impostor ahead
    // of a genuine one.
    accessorsWithoutMainManager_data();
}

void TestResourceManagerRegistry::fillWithoutMainManager()
{
    QFETCH(bool, impostorFirst);
    Manager impostor("impostor", "TarnPluginManager");
    TarnManager later("later");
    ResourceManagerRegistry registry;
    if (impostorFirst) {
        registry.AddUnique(&impostor);
        registry.AddUnique(&later);
    }

    ManagerTable table;
    preset(table);
    // The fill reports success even without a main manager.
    QVERIFY(registry.FillManagerTable(&table));
    const TableImage image = imageOf(table);
    for (int position = 0; position < ManagerTablePositions; ++position) {
        const bool filled = FakeHost::tableSources()[std::size_t(position)] >= 0;
        // The 45 positions with a getter are set to null, so no old pointer survives in them; the
        // other 19 keep their sentinels.
        QCOMPARE(image[std::size_t(position)], filled ? nullptr : sentinel(position));
    }
    QVERIFY(later.getterCalls.empty());
}

void TestResourceManagerRegistry::fillOverwritesWithNewResults()
{
    TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&main);
    ManagerTable table;
    registry.FillManagerTable(&table);
    // Getter 2 is the first step of the fill and goes to position 19.
    QCOMPARE(static_cast<void *>(table.entry19), main.distinct(2));

    // New results: null for one getter, shifted pointers for the others.
    for (int position = 0; position < 60; ++position)
        main.results[position] = main.distinct(position + 1);
    // Set after the loop, which would otherwise overwrite it. Getter 46 fills entry4, checked on
    // its own at the end.
    main.results[46] = nullptr;
    // The second fill must ask the getters again: entry19 now has to hold distinct(3) where it
    // held distinct(2).
    QVERIFY(registry.FillManagerTable(&table));

    // Compares all 64 positions. This table had no preset, so the 19 that no getter fills are
    // expected to be null.
    QCOMPARE(imageOf(table), expectedImage(&main));
    QCOMPARE(table.entry4, static_cast<TarnPart<46> *>(nullptr));
}

void TestResourceManagerRegistry::fillStopsAtThrowingGetter()
{
    TarnManager main("main");
    ResourceManagerRegistry registry;
    registry.AddUnique(&main);
    ManagerTable table;
    preset(table);

    // Steps count from 1 while fillOrder() is indexed from 0, so step 20 is element 19, which is
    // getter 39.
    const int failingStep = 20; // getter 39, table position 39
    main.throwAt = FakeHost::fillOrder()[failingStep - 1];
    // The exception leaves the fill unchanged, and the steps after the failing one do not run.
    QVERIFY_EXCEPTION_THROWN(registry.FillManagerTable(&table), FakeHost::HostError);

    // The getters of the 19 steps that finished before the failure.
    std::vector<int> written(FakeHost::fillOrder().begin(), FakeHost::fillOrder().begin() + failingStep - 1);
    const TableImage image = imageOf(table);
    for (int position = 0; position < ManagerTablePositions; ++position) {
        const int source = FakeHost::tableSources()[std::size_t(position)];
        // A source of -1 is never in written, so positions without a getter are expected to keep
        // their sentinels too.
        const bool isNew = std::find(written.begin(), written.end(), source) != written.end();
        // There is no rollback: position 38 already holds getter 38's result, while position 39,
        // whose getter threw, and position 40, filled one step later, still hold their sentinels.
        QCOMPARE(image[std::size_t(position)], isNew ? main.distinct(source) : sentinel(position));
    }
}

void TestResourceManagerRegistry::processTable()
{
    // The library's own table, reached through the contract, starts all null.
    const TableImage image = imageOf(TheManagerTable());
    // No other test here fills this table, so the null state it starts with can still be seen.
    for (void *entry : image)
        QCOMPARE(entry, nullptr);
    // Repeated calls have to give the same object, not a new table each time.
    QCOMPARE(&TheManagerTable(), &TheManagerTable());
}

// The registry and the table are used without an application object or an event loop.
QTEST_APPLESS_MAIN(TestResourceManagerRegistry)
#include "tst_resource_manager_registry.moc"
