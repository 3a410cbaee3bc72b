// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_interfaces.h"

#include <cstddef>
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

    /** An empty registry; it allocates nothing until the first AddUnique. */
    ResourceManagerRegistry() = default;
    /** Frees the list's storage; the managers are left untouched. */
    ~ResourceManagerRegistry();
    /** A registry with other's entries in other's order, in storage of its own. */
    ResourceManagerRegistry(const ResourceManagerRegistry &other);
    /** Replaces the entries with a copy of other's. */
    ResourceManagerRegistry &operator=(const ResourceManagerRegistry &other);
    /** A registry with other's entries; other is left empty. */
    ResourceManagerRegistry(ResourceManagerRegistry &&other) noexcept;
    /** Takes other's entries in place of its own; other is left empty. */
    ResourceManagerRegistry &operator=(ResourceManagerRegistry &&other) noexcept;

    /**
     * Appends manager (null allowed) unless that pointer is already listed; true when
     * appended. When the list's storage cannot grow, the allocation's exception passes to
     * the caller and the list is unchanged; false, with nothing appended, when it would
     * outgrow the address space.
     */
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
    IAbstractResourceManager *find(const char *name, std::size_t size) const;
    bool grow();
    void swap(ResourceManagerRegistry &other) noexcept;

    // Storage of its own rather than a std::vector, whose growth would make every plug-in
    // import the standard library's copying and length-error helpers: each import costs
    // the host a symbol lookup whenever it loads the plug-in.
    IAbstractResourceManager **m_managers = nullptr;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
};

} // namespace LumoPluginAPI
