// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The test kit's recording host: resource managers that record what a plug-in calls on
// them, in order, into a shared log. A RecordingManager that reports the main manager's
// name is an impostor: it is no ITarnManager.

#include <LumoPluginContract/host_interfaces.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace LumoPluginTestKit {


/** Thrown by a recording manager when told to; a plug-in must let it through to the host. */
struct HostError : std::runtime_error
{
    HostError() : std::runtime_error("host object failed") {}
};

/** One call on a recording manager: which one (its id), and what (GetNameCall, else the getter's position). */
struct Call
{
    std::string manager; ///< The id of the manager called.
    int operation;       ///< GetNameCall, or the getter's position.
    /** Same manager, same operation. */
    bool operator==(const Call &other) const
    {
        return manager == other.manager && operation == other.operation;
    }
};

/** The operation of a Call to GetName. */
constexpr int GetNameCall = -1;

/** The calls on a set of recording managers that share it, in order. */
using CallLog = std::vector<Call>;

/**
 * A resource manager of the host that reports name and records each GetName, with the
 * id it was given, into the log (if any). Set throwOnName to make GetName throw
 * HostError, onGetName to call back into the plug-in from within GetName, recording to
 * false for a manager that only answers.
 */
class RecordingManager : public LumoPluginAPI::IAbstractResourceManager
{
public:
    /** A manager called name; id tells it apart in the log. */
    RecordingManager(std::string id, std::string name, CallLog *log = nullptr)
        : m_id(std::move(id)), m_name(std::move(name)), m_log(log)
    {
    }

    /** Records the call, calls onGetName, throws if told to, and returns the name. */
    std::string GetName() override
    {
        if (!recording)
            return m_name;
        ++nameCalls;
        if (m_log)
            m_log->push_back({m_id, GetNameCall});
        if (onGetName)
            onGetName();
        if (throwOnName)
            throw HostError();
        return m_name;
    }

    /** The id it was given. */
    const std::string &id() const { return m_id; }

    /** How often GetName was called. */
    int nameCalls = 0;
    /** Makes GetName throw HostError. */
    bool throwOnName = false;
    /**
     * Off, the manager only answers, as cheaply as a host's own (for benchmarks): it
     * records, calls back and throws nothing.
     */
    bool recording = true;
    /** Called from within every GetName: a host object that calls back into the plug-in. */
    std::function<void()> onGetName;

protected:
    std::string m_id;   ///< Tells the manager apart in the log.
    std::string m_name; ///< What GetName reports.
    CallLog *m_log;     ///< Where calls are recorded; null for nowhere.
};

} // namespace LumoPluginTestKit
