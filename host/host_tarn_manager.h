#pragma once

#include "host_resource_manager.h"

#include <vector>

namespace LumoPluginAPI {

/** The host's object behind the main manager's getter at Position. */
template <int Position>
struct TarnPart
{
    const int position = Position;
};

} // namespace LumoPluginAPI

namespace LumoHost {

/**
 * The host's main manager, "TarnPluginManager": each getter returns the host's own
 * object for its position, and the manager remembers which getters were called.
 */
class HostTarnManager final : public HostResourceManager, public LumoPluginAPI::ITarnManager
{
public:
    HostTarnManager();

    /** The getter positions called so far, in order. */
    const std::vector<int> &GetterCalls() const { return m_getterCalls; }

#define LUMO_HOST_TARN_GETTER(N) LumoPluginAPI::TarnPart<N> *GetPart##N() override;
    LUMO_TARN_GETTER_POSITIONS(LUMO_HOST_TARN_GETTER)
#undef LUMO_HOST_TARN_GETTER

private:
    template <int Position>
    LumoPluginAPI::TarnPart<Position> *part();

    std::vector<int> m_getterCalls;
};

} // namespace LumoHost
