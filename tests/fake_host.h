#pragma once

// Host objects for tests: resource managers that record what is called on them,
// in order, into a shared log, and return distinct pointers of their own.

#include "plugin_api.h"

#include <cstdint>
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
        if (throwOnName)
            throw HostError();
        return m_name;
    }

    const std::string &id() const { return m_id; }

    int nameCalls = 0;
    bool throwOnName = false;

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

private:
    void *record(int position)
    {
        getterCalls.push_back(position);
        if (m_log)
            m_log->push_back({m_id, position});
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

/** The 45 getter positions in the order the fill calls them. */
inline const std::vector<int> &fillOrder()
{
    static const std::vector<int> order = {2,  3,  4,  5,  6,  7,  8,  28, 29, 22, 23, 33,
                                           34, 24, 25, 37, 35, 36, 38, 39, 26, 27, 40, 41,
                                           30, 31, 32, 42, 43, 44, 10, 14, 15, 18, 19, 13,
                                           11, 12, 16, 46, 51, 50, 17, 56, 55};
    return order;
}

/** For each table position, the getter position that fills it, or -1. */
inline const std::vector<int> &tableSources()
{
    static const std::vector<int> sources = {
        -1, -1, -1, -1, 46, -1, -1, -1, 50, 51, // 0-9
        -1, -1, -1, 55, 56, -1, -1, -1, -1, 2,  // 10-19
        3,  4,  5,  6,  7,  8,  -1, 28, 29, 22, // 20-29
        23, 33, 34, 24, 25, 37, 35, 36, 38, 39, // 30-39
        26, 27, 40, 41, 30, 31, 32, 42, 43, 44, // 40-49
        10, 14, 15, 18, 19, 13, -1, -1, 11, 12, // 50-59
        16, 17, -1, -1};                        // 60-63
    return sources;
}

} // namespace FakeHost
