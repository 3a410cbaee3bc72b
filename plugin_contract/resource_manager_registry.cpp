// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginContract/resource_manager_registry.h>

#include <LumoPluginContract/manager_table.h>

#include <algorithm>
#include <utility>

namespace LumoPluginAPI {

namespace {

// Byte by byte rather than with memcmp, so that a plug-in's library does not import it:
// every import costs the host a symbol lookup when it loads the plug-in. Names are short.
bool sameBytes(const char *left, const char *right, std::size_t size)
{
    std::size_t same = 0;
    while (same < size && left[same] == right[same])
        ++same;
    return same == size;
}

const char tarnManagerName[] = "TarnPluginManager";
const char deviceFunctionManagerName[] = "DeviceFunction";

} // namespace

const char *const ResourceManagerRegistry::TarnManagerName = tarnManagerName;
const char *const ResourceManagerRegistry::DeviceFunctionManagerName = deviceFunctionManagerName;

ResourceManagerRegistry::~ResourceManagerRegistry()
{
    ::operator delete(m_managers);
}

ResourceManagerRegistry::ResourceManagerRegistry(const ResourceManagerRegistry &other)
{
    if (other.m_count == 0)
        return;
    m_managers = static_cast<IAbstractResourceManager **>(::operator new(other.m_count * sizeof *m_managers));
    m_capacity = other.m_count;
    for (; m_count < other.m_count; ++m_count)
        m_managers[m_count] = other.m_managers[m_count];
}

ResourceManagerRegistry &ResourceManagerRegistry::operator=(const ResourceManagerRegistry &other)
{
    if (this != &other) {
        ResourceManagerRegistry copy(other);
        swap(copy);
    }
    return *this;
}

ResourceManagerRegistry::ResourceManagerRegistry(ResourceManagerRegistry &&other) noexcept
{
    swap(other);
}

ResourceManagerRegistry &ResourceManagerRegistry::operator=(ResourceManagerRegistry &&other) noexcept
{
    if (this != &other) {
        ResourceManagerRegistry taken(std::move(other));
        swap(taken);
    }
    return *this;
}

void ResourceManagerRegistry::swap(ResourceManagerRegistry &other) noexcept
{
    std::swap(m_managers, other.m_managers);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
}

// Doubles the storage. operator new's exception passes to the caller with the list as it
// was; false when the doubled size would not fit in the address space.
bool ResourceManagerRegistry::grow()
{
    constexpr std::size_t largest = std::size_t(-1) / sizeof(IAbstractResourceManager *) / 2;
    if (m_capacity > largest)
        return false;
    const std::size_t capacity = m_capacity ? 2 * m_capacity : 4;
    auto **storage = static_cast<IAbstractResourceManager **>(::operator new(capacity * sizeof *m_managers));
    for (std::size_t index = 0; index < m_count; ++index)
        storage[index] = m_managers[index];
    ::operator delete(m_managers);
    m_managers = storage;
    m_capacity = capacity;
    return true;
}

bool ResourceManagerRegistry::AddUnique(IAbstractResourceManager *manager)
{
    IAbstractResourceManager *const *const begin = m_managers;
    IAbstractResourceManager *const *const end = begin + m_count;
    if (std::find(begin, end, manager) != end)
        return false;
    if (m_count == m_capacity && !grow())
        return false;
    m_managers[m_count++] = manager;
    return true;
}

// The lookup itself, on bytes and a length, so that looking up one of the two built-in
// names makes no string of its own: a fill makes 45 lookups. It walks by index and reads
// the count and the storage anew at every step, because a host's GetName may call back
// into the plug-in: adding a manager can move the storage, and releasing the plug-in
// forgets every entry. Flattened, so that the reported name's destructor is inlined
// rather than imported from the standard library.
__attribute__((flatten)) IAbstractResourceManager *ResourceManagerRegistry::find(const char *name,
                                                                                 std::size_t size) const
{
    for (std::size_t index = 0; index < m_count; ++index) {
        IAbstractResourceManager *const manager = m_managers[index];
        if (!manager)
            continue;
        const std::string reported = manager->GetName();
        if (reported.size() != size || !sameBytes(reported.data(), name, size))
            continue;
        // Not when forgotten meanwhile (the host released the plug-in from within GetName).
        return index < m_count ? manager : nullptr;
    }
    return nullptr;
}

IAbstractResourceManager *ResourceManagerRegistry::FindByName(const std::string &name) const
{
    return find(name.data(), name.size());
}

void ResourceManagerRegistry::ForgetManagers()
{
    m_count = 0;
}

bool ResourceManagerRegistry::CopyTo(ManagerList &target) const
{
    target.assign(m_managers, m_managers + m_count);
    return true;
}

DeviceFuncLogical::IDeviceFunctionManager *ResourceManagerRegistry::GetDeviceFunctionManager() const
{
    return ConvertHostObject<DeviceFuncLogical::IDeviceFunctionManager>(
        find(deviceFunctionManagerName, sizeof deviceFunctionManagerName - 1));
}

ITarnManager *ResourceManagerRegistry::GetTarnManager() const
{
    return ConvertHostObject<ITarnManager>(find(tarnManagerName, sizeof tarnManagerName - 1));
}

namespace {

// One step of the fill: the getter at Position into Field. The field's type must be
// the getter's result type, so a field paired with the wrong getter does not compile.
template <int Number, int Position, TarnPart<Position> *ManagerTable::*Field>
struct FillStep
{
    static constexpr int number = Number;
    static void run(const ResourceManagerRegistry &registry, ManagerTable &table)
    {
        table.*Field = registry.GetTarnManagerPart<Position>();
    }
};

// The steps, run in order by a fold: no table of function pointers for the loader to
// relocate.
template <typename... Steps>
struct Fill
{
    static constexpr bool inOrder()
    {
        const int numbers[] = {Steps::number...};
        int expected = 1;
        for (int number : numbers) {
            if (number != expected++)
                return false;
        }
        return expected == 46;
    }
    static_assert(inOrder(), "the fill runs steps 1 to 45, each once, in order");

    static void run(const ResourceManagerRegistry &registry, ManagerTable &table)
    {
        (Steps::run(registry, table), ...);
    }
};

// The fill in step order: (step, getter position, table position).
// clang-format off
using ManagerTableFill = Fill<
    FillStep<1, 2, &ManagerTable::entry19>,
    FillStep<2, 3, &ManagerTable::entry20>,
    FillStep<3, 4, &ManagerTable::entry21>,
    FillStep<4, 5, &ManagerTable::entry22>,
    FillStep<5, 6, &ManagerTable::entry23>,
    FillStep<6, 7, &ManagerTable::entry24>,
    FillStep<7, 8, &ManagerTable::entry25>,
    FillStep<8, 28, &ManagerTable::entry27>,
    FillStep<9, 29, &ManagerTable::entry28>,
    FillStep<10, 22, &ManagerTable::entry29>,
    FillStep<11, 23, &ManagerTable::entry30>,
    FillStep<12, 33, &ManagerTable::entry31>,
    FillStep<13, 34, &ManagerTable::entry32>,
    FillStep<14, 24, &ManagerTable::entry33>,
    FillStep<15, 25, &ManagerTable::entry34>,
    FillStep<16, 37, &ManagerTable::entry35>,
    FillStep<17, 35, &ManagerTable::entry36>,
    FillStep<18, 36, &ManagerTable::entry37>,
    FillStep<19, 38, &ManagerTable::entry38>,
    FillStep<20, 39, &ManagerTable::entry39>,
    FillStep<21, 26, &ManagerTable::entry40>,
    FillStep<22, 27, &ManagerTable::entry41>,
    FillStep<23, 40, &ManagerTable::entry42>,
    FillStep<24, 41, &ManagerTable::entry43>,
    FillStep<25, 30, &ManagerTable::entry44>,
    FillStep<26, 31, &ManagerTable::entry45>,
    FillStep<27, 32, &ManagerTable::entry46>,
    FillStep<28, 42, &ManagerTable::entry47>,
    FillStep<29, 43, &ManagerTable::entry48>,
    FillStep<30, 44, &ManagerTable::entry49>,
    FillStep<31, 10, &ManagerTable::entry50>,
    FillStep<32, 14, &ManagerTable::entry51>,
    FillStep<33, 15, &ManagerTable::entry52>,
    FillStep<34, 18, &ManagerTable::entry53>,
    FillStep<35, 19, &ManagerTable::entry54>,
    FillStep<36, 13, &ManagerTable::entry55>,
    FillStep<37, 11, &ManagerTable::entry58>,
    FillStep<38, 12, &ManagerTable::entry59>,
    FillStep<39, 16, &ManagerTable::entry60>,
    FillStep<40, 46, &ManagerTable::entry4>,
    FillStep<41, 51, &ManagerTable::entry9>,
    FillStep<42, 50, &ManagerTable::entry8>,
    FillStep<43, 17, &ManagerTable::entry61>,
    FillStep<44, 56, &ManagerTable::entry14>,
    FillStep<45, 55, &ManagerTable::entry13>>;
// clang-format on

} // namespace

bool ResourceManagerRegistry::FillManagerTable(ManagerTable *table) const
{
    ManagerTableFill::run(*this, *table);
    return true;
}

} // namespace LumoPluginAPI
