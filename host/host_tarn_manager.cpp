#include "host_tarn_manager.h"


namespace LumoHost {

HostTarnManager::HostTarnManager()
    : HostResourceManager("TarnPluginManager")
{
}

template <int Position>
LumoPluginAPI::TarnPart<Position> *HostTarnManager::part()
{
    // One object per position for the whole process, as the host's own parts are.
    static LumoPluginAPI::TarnPart<Position> object;
    m_getterCalls.push_back(Position);
    return &object;
}

#define LUMO_HOST_TARN_GETTER(N) \
    LumoPluginAPI::TarnPart<N> *HostTarnManager::GetPart##N() { return part<N>(); }
LUMO_TARN_GETTER_POSITIONS(LUMO_HOST_TARN_GETTER)
#undef LUMO_HOST_TARN_GETTER

} // namespace LumoHost
