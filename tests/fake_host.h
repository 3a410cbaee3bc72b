#pragma once

// Host objects for tests: resource managers that record what is called on them,
// in order, into a shared log, and return distinct pointers of their own.

#include "expected_table.h"
#include <LumoPluginContract/host_interfaces.h>
#include <LumoPluginContract/plugin_api.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace FakeHost {

/** Thrown by a fake when told to; the module must let it through. */
struct HostError : std::runtime_error
{
    HostError() : std::runtime_error("host object failed") {}
};

/** One call on a fake: which fake, and what (-1 for GetName, else the getter's position). */
struct Call
{
    std::string manager;
    int operation;
    bool operator==(const Call &other) const
    {
        return manager == other.manager && operation == other.operation;
    }
};

constexpr int GetNameCall = -1;

using CallLog = std::vector<Call>;

class Manager : public LumoPluginAPI::IAbstractResourceManager
{
public:
    Manager(std::string id, std::string name, CallLog *log = nullptr)
        : m_id(std::move(id)), m_name(std::move(name)), m_log(log)
    {
    }

    std::string GetName() override
    {
        ++nameCalls;
        if (m_log)
            m_log->push_back({m_id, GetNameCall});
        if (onGetName)
            onGetName();
        if (throwOnName)
            throw HostError();
        return m_name;
    }

    const std::string &id() const { return m_id; }

    int nameCalls = 0;
    bool throwOnName = false;
    /** Called from within every GetName: a host object that calls back into the plug-in. */
    std::function<void()> onGetName;

protected:
    std::string m_id;
    std::string m_name;
    CallLog *m_log;
};

/**
 * A main manager in the form a host writes it: ITarnManager beside
 * IAbstractResourceManager. Getter N returns result(N), distinct per fake and
 * position unless set otherwise; getter throwAt throws.
 */
class TarnManager : public Manager, public LumoPluginAPI::ITarnManager
{
public:
    TarnManager(std::string id, CallLog *log = nullptr, std::string name = "TarnPluginManager")
        : Manager(std::move(id), std::move(name), log)
    {
        static std::uintptr_t nextBase = 0x100000;
        m_base = nextBase;
        nextBase += 0x10000;
        for (int position = 0; position < 60; ++position)
            results[position] = distinct(position);
    }

    /** The pointer that getter position returns by default. */
    void *distinct(int position) const
    {
        return reinterpret_cast<void *>(m_base + std::uintptr_t(position) * 16);
    }

    void *ReservedOperation1() override { return record(1); }
    void *ReservedOperation9() override { return record(9); }
    void *ReservedOperation20() override { return record(20); }
    void *ReservedOperation21() override { return record(21); }

#define FAKE_TARN_GETTER(N) \
    LumoPluginAPI::TarnPart<N> *GetPart##N() override \
    { \
        return static_cast<LumoPluginAPI::TarnPart<N> *>(record(N)); \
    }
    LUMO_TARN_GETTER_POSITIONS(FAKE_TARN_GETTER)
#undef FAKE_TARN_GETTER

    void *results[60];
    std::vector<int> getterCalls;
    int throwAt = -1;
    /** Called from within every getter, with its position. */
    std::function<void(int)> onGetter;

private:
    void *record(int position)
    {
        getterCalls.push_back(position);
        if (m_log)
            m_log->push_back({m_id, position});
        if (onGetter)
            onGetter(position);
        if (position == throwAt)
            throw HostError();
        return results[position];
    }

    std::uintptr_t m_base;
};

class DeviceFunctionManager : public Manager, public DeviceFuncLogical::IDeviceFunctionManager
{
public:
    explicit DeviceFunctionManager(std::string id, CallLog *log = nullptr,
                                   std::string name = "DeviceFunction")
        : Manager(std::move(id), std::move(name), log)
    {
    }
};

using ExpectedTable::fillOrder;
using ExpectedTable::tableSources;

} // namespace FakeHost
