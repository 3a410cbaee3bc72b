#include "resource_manager_registry.h"

#include "manager_table.h"

#include <algorithm>
#include <cstring>

namespace LumoPluginAPI {

namespace {

// The lookup itself, on bytes and a length, so that looking up one of the two built-in
// names makes no string of its own: a fill makes 45 lookups. It walks by index and reads
// the size anew at every step, because a host's GetName may call back into the plug-in
// and add a manager, which can move the list's storage.
IAbstractResourceManager *findByName(const std::vector<IAbstractResourceManager *> &managers,
                                     const char *name, std::size_t size)
{
    for (std::size_t index = 0; index < managers.size(); ++index) {
        IAbstractResourceManager *const manager = managers[index];
        if (!manager)
            continue;
        const std::string reported = manager->GetName();
        if (reported.size() == size && std::memcmp(reported.data(), name, size) == 0)
            return manager;
    }
    return nullptr;
}

template <std::size_t Size>
IAbstractResourceManager *findByName(const std::vector<IAbstractResourceManager *> &managers,
                                     const char (&name)[Size])
{
    return findByName(managers, name, Size - 1);
}

const char tarnManagerName[] = "TarnPluginManager";
const char deviceFunctionManagerName[] = "DeviceFunction";

} // namespace

const char *const ResourceManagerRegistry::TarnManagerName = tarnManagerName;
const char *const ResourceManagerRegistry::DeviceFunctionManagerName = deviceFunctionManagerName;

bool ResourceManagerRegistry::AddUnique(IAbstractResourceManager *manager)
{
    if (std::find(m_managers.begin(), m_managers.end(), manager) != m_managers.end())
        return false;
    m_managers.push_back(manager);
    return true;
}

IAbstractResourceManager *ResourceManagerRegistry::FindByName(const std::string &name) const
{
    return findByName(m_managers, name.data(), name.size());
}

bool ResourceManagerRegistry::CopyTo(ManagerList &target) const
{
    target.assign(m_managers.begin(), m_managers.end());
    return true;
}

DeviceFuncLogical::IDeviceFunctionManager *ResourceManagerRegistry::GetDeviceFunctionManager() const
{
    return ConvertHostObject<DeviceFuncLogical::IDeviceFunctionManager>(
        findByName(m_managers, deviceFunctionManagerName));
}

ITarnManager *ResourceManagerRegistry::GetTarnManager() const
{
    return ConvertHostObject<ITarnManager>(findByName(m_managers, tarnManagerName));
}

namespace {

using FillStep = void (*)(const ResourceManagerRegistry &, ManagerTable &);

// One step of the fill: the getter at Position into Field. The field's type must be
// the getter's result type, so a field paired with the wrong getter does not compile.
template <int Position, TarnPart<Position> *ManagerTable::*Field>
void fill(const ResourceManagerRegistry &registry, ManagerTable &table)
{
    table.*Field = registry.GetTarnManagerPart<Position>();
}

struct FillEntry
{
    int step;
    FillStep run;
};

// The fill in step order: (step, getter position, table position).
// clang-format off
constexpr FillEntry fillSteps[] = {
    {1, fill<2, &ManagerTable::entry19>},
    {2, fill<3, &ManagerTable::entry20>},
    {3, fill<4, &ManagerTable::entry21>},
    {4, fill<5, &ManagerTable::entry22>},
    {5, fill<6, &ManagerTable::entry23>},
    {6, fill<7, &ManagerTable::entry24>},
    {7, fill<8, &ManagerTable::entry25>},
    {8, fill<28, &ManagerTable::entry27>},
    {9, fill<29, &ManagerTable::entry28>},
    {10, fill<22, &ManagerTable::entry29>},
    {11, fill<23, &ManagerTable::entry30>},
    {12, fill<33, &ManagerTable::entry31>},
    {13, fill<34, &ManagerTable::entry32>},
    {14, fill<24, &ManagerTable::entry33>},
    {15, fill<25, &ManagerTable::entry34>},
    {16, fill<37, &ManagerTable::entry35>},
    {17, fill<35, &ManagerTable::entry36>},
    {18, fill<36, &ManagerTable::entry37>},
    {19, fill<38, &ManagerTable::entry38>},
    {20, fill<39, &ManagerTable::entry39>},
    {21, fill<26, &ManagerTable::entry40>},
    {22, fill<27, &ManagerTable::entry41>},
    {23, fill<40, &ManagerTable::entry42>},
    {24, fill<41, &ManagerTable::entry43>},
    {25, fill<30, &ManagerTable::entry44>},
    {26, fill<31, &ManagerTable::entry45>},
    {27, fill<32, &ManagerTable::entry46>},
    {28, fill<42, &ManagerTable::entry47>},
    {29, fill<43, &ManagerTable::entry48>},
    {30, fill<44, &ManagerTable::entry49>},
    {31, fill<10, &ManagerTable::entry50>},
    {32, fill<14, &ManagerTable::entry51>},
    {33, fill<15, &ManagerTable::entry52>},
    {34, fill<18, &ManagerTable::entry53>},
    {35, fill<19, &ManagerTable::entry54>},
    {36, fill<13, &ManagerTable::entry55>},
    {37, fill<11, &ManagerTable::entry58>},
    {38, fill<12, &ManagerTable::entry59>},
    {39, fill<16, &ManagerTable::entry60>},
    {40, fill<46, &ManagerTable::entry4>},
    {41, fill<51, &ManagerTable::entry9>},
    {42, fill<50, &ManagerTable::entry8>},
    {43, fill<17, &ManagerTable::entry61>},
    {44, fill<56, &ManagerTable::entry14>},
    {45, fill<55, &ManagerTable::entry13>},
};
// clang-format on

constexpr bool stepsInOrder()
{
    int expected = 1;
    for (const FillEntry &entry : fillSteps) {
        if (entry.step != expected++)
            return false;
    }
    return expected == 46;
}
static_assert(stepsInOrder(), "the fill runs steps 1 to 45, each once, in order");

} // namespace

bool ResourceManagerRegistry::FillManagerTable(ManagerTable *table) const
{
    for (const FillEntry &entry : fillSteps)
        entry.run(*this, *table);
    return true;
}

} // namespace LumoPluginAPI
