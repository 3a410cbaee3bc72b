// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_interfaces.h"

#include <string>
#include <vector>

namespace LumoPluginAPI {

struct ManagerTable;

/**
 * A plug-in's ordered list of the host's resource managers, with lookup by name
 * and typed accessors. It never owns, deletes or caches a manager: every lookup
 * walks the list and asks each manager for its name again.
 */
class ResourceManagerRegistry final
{
public:
    /** The registry's list, as CopyTo writes it: the host's managers in the order they were added. */
    using ManagerList = std::vector<IAbstractResourceManager *>;

    /** Name of the host's main manager, an ITarnManager. */
    static const char *const TarnManagerName;
    /** Name of the host's device-function manager. */
    static const char *const DeviceFunctionManagerName;

    /** Appends manager (null allowed) unless that pointer is already listed; true when appended. */
    bool AddUnique(IAbstractResourceManager *manager);

    /**
     * The first non-null entry whose GetName equals name byte for byte, or null.
     * Entries after the match are not asked. A manager added from within a GetName
     * of this walk (a host calling back) is appended and asked in its turn.
     */
    IAbstractResourceManager *FindByName(const std::string &name) const;

    /**
     * Forgets every manager, for a plug-in's Release: the managers are left untouched,
     * and a lookup under way (a host object that called Release from within it) asks
     * none of them again and finds nothing.
     */
    void ForgetManagers();

    /** Overwrites target with the entries, in order; always true. target must not be the registry's own list. */
    bool CopyTo(ManagerList &target) const;

    /** The "DeviceFunction" manager as an IDeviceFunctionManager, or null. */
    DeviceFuncLogical::IDeviceFunctionManager *GetDeviceFunctionManager() const;

    /** The first "TarnPluginManager" entry as an ITarnManager, or null; resolved afresh on every call. */
    ITarnManager *GetTarnManager() const;

    /**
     * What the main manager's getter at Position returns, or null when there is no
     * main manager or the first one is not an ITarnManager. One accessor for each
     * of the 55 getter positions of ITarnManager (2 to 59 but 9, 20 and 21).
     */
    template <int Position>
    TarnPart<Position> *GetTarnManagerPart() const
    {
        ITarnManager *manager = GetTarnManager();
        return manager ? (manager->*TarnGetter<Position>::get)() : nullptr;
    }

    /** Writes 45 positions of table from the main manager's getters, null included; always true. */
    bool FillManagerTable(ManagerTable *table) const;

private:
    ManagerList m_managers;
};

} // namespace LumoPluginAPI
