// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The contract itself: the binary order of every interface operation, DefaultRight,
// the default right name and the checked conversion of host objects.

#include "fake_host.h"
#include <LumoPluginContract/plugin_api.h>

#include <QtTest>

#include <cstddef>
#include <cstring>

using namespace LumoPluginAPI;

namespace {

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte offset
// of its vtable slot. A virtual destructor takes two slots.
template <typename MemberPointer>
int slotOf(MemberPointer member)
{
    // The representation is two words: the function's address or encoded vtable offset, then the
    // adjustment of this.
    static_assert(sizeof(member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
    std::ptrdiff_t words[2];
    // A member pointer cannot be cast to an integer, so its bytes are copied out.
    std::memcpy(words, &member, sizeof words);
    // Offsets of slots are multiples of the pointer size, so adding 1 makes the word odd; an even
    // word is taken as the plain address of a non-virtual function.
    if ((words[0] & 1) == 0)
        return -1; // not virtual
    // With 8-byte pointers, a first word of 25 means byte offset 24 and so slot 3.
    return int((words[0] - 1) / std::ptrdiff_t(sizeof(void *)));
}

// A plug-in that keeps the contract's GetRightName.
class MinimalPlugin : public IClientUIPluginAPI
{
public:
    // These overrides cover each operation that the interface leaves pure. GetRightName is left
    // out on purpose: the class can be instantiated only while the contract supplies a body for
    // it.
    std::string GetPluginName() override { return "Minimal"; }
    bool AddResourceManager(IAbstractResourceManager *) override { return false; }
    bool HostHookA() override { return false; }
    bool HostHookB() override { return false; }
    void HostHookC() override {}
    void CreateUI() override {}
    void Release() override {}
    IAbstractUI *GetUI() override { return nullptr; }
};

// The counterpart of MinimalPlugin: it shows that a plug-in's own right name wins over the
// contract's default when asked through the interface.
class OwnRightPlugin : public MinimalPlugin
{
public:
    std::string GetRightName() override { return "Own Right"; }
};

// Reports its destruction through a counter that belongs to the test, so that
// deleteThroughInterface() can see whether the derived destructor ran.
class CountedUI : public IAbstractUI
{
public:
    explicit CountedUI(int *destroyed) : m_destroyed(destroyed) {}
    ~CountedUI() override { ++*m_destroyed; }
    IAbstractWidget *GetWidget() override { return nullptr; }
    IAbstractWidget *FindWidget(const std::string &) override { return nullptr; }

private:
    // Not owned; it has to outlive the object, since the destructor writes through it.
    int *m_destroyed;
};

} // namespace

class TestPluginApi : public QObject
{
    Q_OBJECT

private slots:
    void operationOrder_data();
    void operationOrder();
    void defaultRight();
    void defaultRightName();
    void overriddenRightName();
    void deleteThroughInterface();
    void identityString();
    void checkedConversion();
};

// Each row pairs the slot measured from the compiled interface with the position that the contract
// gives the operation. A reordered, inserted or removed virtual operation shifts the slots behind
// it and fails their rows.
void TestPluginApi::operationOrder_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("position");
    // Slots to add to a position. The contract counts a leading destructor as position 0, but it
    // takes slots 0 and 1, so GetUI at position 9 is expected in slot 10.
    QTest::addColumn<int>("destructorSlots");

    // Interfaces that open with a destructor: positions after it sit one slot later.
    QTest::newRow("IPluginAPI 1 GetPluginName") << slotOf(&IPluginAPI::GetPluginName) << 1 << 1;
    // The same operation asked for through the derived interface, which must keep it in the slot
    // it has in the base.
    QTest::newRow("IClientUIPluginAPI 1 GetPluginName")
        << slotOf(&IClientUIPluginAPI::GetPluginName) << 1 << 1;
    QTest::newRow("IClientUIPluginAPI 2 GetRightName") << slotOf(&IClientUIPluginAPI::GetRightName) << 2 << 1;
    QTest::newRow("IClientUIPluginAPI 3 AddResourceManager")
        << slotOf(&IClientUIPluginAPI::AddResourceManager) << 3 << 1;
    QTest::newRow("IClientUIPluginAPI 4 HostHookA") << slotOf(&IClientUIPluginAPI::HostHookA) << 4 << 1;
    QTest::newRow("IClientUIPluginAPI 5 HostHookB") << slotOf(&IClientUIPluginAPI::HostHookB) << 5 << 1;
    QTest::newRow("IClientUIPluginAPI 6 HostHookC") << slotOf(&IClientUIPluginAPI::HostHookC) << 6 << 1;
    QTest::newRow("IClientUIPluginAPI 7 CreateUI") << slotOf(&IClientUIPluginAPI::CreateUI) << 7 << 1;
    QTest::newRow("IClientUIPluginAPI 8 Release") << slotOf(&IClientUIPluginAPI::Release) << 8 << 1;
    QTest::newRow("IClientUIPluginAPI 9 GetUI") << slotOf(&IClientUIPluginAPI::GetUI) << 9 << 1;
    QTest::newRow("IAbstractUI 1 GetWidget") << slotOf(&IAbstractUI::GetWidget) << 1 << 1;
    QTest::newRow("IAbstractUI 2 FindWidget") << slotOf(&IAbstractUI::FindWidget) << 2 << 1;
    QTest::newRow("IAbstractWidget 1 GetWidgetName") << slotOf(&IAbstractWidget::GetWidgetName) << 1 << 1;
    QTest::newRow("IAbstractWidget 2 GetView") << slotOf(&IAbstractWidget::GetView) << 2 << 1;
    QTest::newRow("IAbstractWidget 3 GetTitle") << slotOf(&IAbstractWidget::GetTitle) << 3 << 1;
    QTest::newRow("IAbstractWidget 4 GetIcon") << slotOf(&IAbstractWidget::GetIcon) << 4 << 1;
    QTest::newRow("IAbstractWidget 5 GetDescription") << slotOf(&IAbstractWidget::GetDescription) << 5 << 1;
    QTest::newRow("IAbstractWidget 6 GetImagePath1") << slotOf(&IAbstractWidget::GetImagePath1) << 6 << 1;
    QTest::newRow("IAbstractWidget 7 GetImagePath2") << slotOf(&IAbstractWidget::GetImagePath2) << 7 << 1;
    QTest::newRow("IAbstractWidget 8 GetAuxText1") << slotOf(&IAbstractWidget::GetAuxText1) << 8 << 1;
    QTest::newRow("IAbstractWidget 9 GetAuxIcon1") << slotOf(&IAbstractWidget::GetAuxIcon1) << 9 << 1;
    QTest::newRow("IAbstractWidget 10 GetAuxText2") << slotOf(&IAbstractWidget::GetAuxText2) << 10 << 1;
    QTest::newRow("IAbstractWidget 11 GetAuxIcon2") << slotOf(&IAbstractWidget::GetAuxIcon2) << 11 << 1;
    QTest::newRow("IAbstractWidget 12 GetAuxData") << slotOf(&IAbstractWidget::GetAuxData) << 12 << 1;
    QTest::newRow("IAbstractWidget 13 GetAuxFlag") << slotOf(&IAbstractWidget::GetAuxFlag) << 13 << 1;

    // GetName opens the manager interface, ahead of its destructor.
    QTest::newRow("IAbstractResourceManager 0 GetName") << slotOf(&IAbstractResourceManager::GetName) << 0 << 0;

    // Reserved operations have no use here but hold their slots; a few are sampled to show that
    // the getters around them have not moved.
    QTest::newRow("ITarnManager 1 reserved") << slotOf(&ITarnManager::ReservedOperation1) << 1 << 1;
    QTest::newRow("ITarnManager 9 reserved") << slotOf(&ITarnManager::ReservedOperation9) << 9 << 1;
    QTest::newRow("ITarnManager 20 reserved") << slotOf(&ITarnManager::ReservedOperation20) << 20 << 1;
    QTest::newRow("ITarnManager 21 reserved") << slotOf(&ITarnManager::ReservedOperation21) << 21 << 1;
// TarnGetter<N>::get yields the member pointer of the getter at position N. #N puts the number
// into the row's name, so a failure tells which getter moved.
#define TARN_GETTER_ROW(N) \
    QTest::newRow("ITarnManager " #N " getter") << slotOf(TarnGetter<N>::get) << N << 1;
    // The contract's own list expands the macro once for each getter position, so a getter added
    // to that list gets its row without a change here. Getter 46, for example, is expected in slot
    // 47.
    LUMO_TARN_GETTER_POSITIONS(TARN_GETTER_ROW)
#undef TARN_GETTER_ROW
}

void TestPluginApi::operationOrder()
{
    QFETCH(int, slot);
    QFETCH(int, position);
    QFETCH(int, destructorSlots);
    QCOMPARE(slot, position + destructorSlots);
}

void TestPluginApi::defaultRight()
{
    // 7 letters, a blank and 5 letters make 13; a terminator counted by mistake would give 14.
    QCOMPARE(DefaultRight.size(), std::size_t(13));
    QCOMPARE(DefaultRight, std::string("Default Right"));
}

void TestPluginApi::defaultRightName()
{
    MinimalPlugin plugin;
    // Called through the interface, as a host does, so that virtual dispatch has to find the
    // contract's body.
    IClientUIPluginAPI *api = &plugin;
    std::string first = api->GetRightName();
    std::string second = api->GetRightName();
    QCOMPARE(first, DefaultRight);
    QCOMPARE(first.size(), std::size_t(13));
    // Each call returns a string with storage of its own; the changes below rely on it.
    QVERIFY(first.data() != second.data());

    // Changes one result both in place and by appending, then checks that an earlier result, a
    // later call and the constant are untouched.
    first[0] = 'X';
    first += " changed";
    QCOMPARE(second, std::string("Default Right"));
    QCOMPARE(api->GetRightName(), std::string("Default Right"));
    QCOMPARE(DefaultRight, std::string("Default Right"));
}

void TestPluginApi::overriddenRightName()
{
    OwnRightPlugin plugin;
    IClientUIPluginAPI *api = &plugin;
    QCOMPARE(api->GetRightName(), std::string("Own Right"));
}

void TestPluginApi::deleteThroughInterface()
{
    int destroyed = 0;
    // Deleted through the interface pointer: without a virtual destructor in the interface,
    // CountedUI's would not be sure to run and the count could stay 0.
    IAbstractUI *ui = new CountedUI(&destroyed);
    delete ui;
    QCOMPARE(destroyed, 1);
}

void TestPluginApi::identityString()
{
    // qobject_cast to an interface compares this string, so a change of a single character, the
    // version included, makes a host's cast return null.
    QCOMPARE(QByteArray(qobject_interface_iid<IClientUIPluginAPI *>()),
             QByteArray("com.LumoPluginAPI.IClientUIPluginAPI(1.0)"));
}

void TestPluginApi::checkedConversion()
{
    // A null object converts to null instead of being dereferenced.
    QCOMPARE(ConvertHostObject<ITarnManager>(static_cast<IAbstractResourceManager *>(nullptr)),
             static_cast<ITarnManager *>(nullptr));

    FakeHost::TarnManager main("main");
    IAbstractResourceManager *asManager = &main;
    QCOMPARE(ConvertHostObject<ITarnManager>(asManager), static_cast<ITarnManager *>(&main));
    // A genuine manager of the other type: the conversion depends on what the object is, and
    // failure gives null.
    QCOMPARE(ConvertHostObject<DeviceFuncLogical::IDeviceFunctionManager>(asManager),
             static_cast<DeviceFuncLogical::IDeviceFunctionManager *>(nullptr));

    // The name alone never makes a conversion succeed.
    FakeHost::Manager impostor("impostor", "TarnPluginManager");
    QCOMPARE(ConvertHostObject<ITarnManager>(static_cast<IAbstractResourceManager *>(&impostor)),
             static_cast<ITarnManager *>(nullptr));

    // The other interface, converted from the same base pointer that a host hands over.
    FakeHost::DeviceFunctionManager device("device");
    QCOMPARE(ConvertHostObject<DeviceFuncLogical::IDeviceFunctionManager>(
                 static_cast<IAbstractResourceManager *>(&device)),
             static_cast<DeviceFuncLogical::IDeviceFunctionManager *>(&device));
}

// Nothing here needs an application object or an event loop.
QTEST_APPLESS_MAIN(TestPluginApi)
#include "tst_plugin_api.moc"
