#pragma once

// Host objects for benchmarks: as cheap as a host's can be, and counting nothing.

#include "plugin_api.h"

#include <cstdint>
#include <string>

namespace Bench {

class Manager : public LumoPluginAPI::IAbstractResourceManager
{
public:
    explicit Manager(std::string name) : m_name(std::move(name)) {}
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

class TarnManager final : public Manager, public LumoPluginAPI::ITarnManager
{
public:
    TarnManager() : Manager("TarnPluginManager") {}

#define BENCH_TARN_GETTER(N) \
    LumoPluginAPI::TarnPart<N> *GetPart##N() override \
    { \
        return reinterpret_cast<LumoPluginAPI::TarnPart<N> *>(std::uintptr_t(0x1000 + 16 * N)); \
    }
    LUMO_TARN_GETTER_POSITIONS(BENCH_TARN_GETTER)
#undef BENCH_TARN_GETTER
};

class DeviceFunctionManager final : public Manager, public DeviceFuncLogical::IDeviceFunctionManager
{
public:
    DeviceFunctionManager() : Manager("DeviceFunction") {}
};

/** Fillers that come before the main manager; their names fit the short-string buffer. */
inline std::string fillerName(int index)
{
    return "Filler" + std::to_string(index);
}

} // namespace Bench
