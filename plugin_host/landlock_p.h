// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include <QtGlobal>

class QString;

namespace LumoPluginHost {

/**
 * A Landlock ruleset being built, then applied to the calling thread: every right of the
 * ABI is handled, and only what a rule grants stays allowed. For the sandbox's child.
 */
class Landlock final
{
public:
    /** The newest ABI whose rights this class knows (9: connecting to socket files). */
    static constexpr int NewestKnownAbi = 9;

    /** The running kernel's ABI, 0 without Landlock. */
    static int kernelAbi();

    /** A ruleset that handles every right of abi (at most NewestKnownAbi); abi must be at least 1. */
    explicit Landlock(int abi);
    ~Landlock();
    Landlock(const Landlock &) = delete;
    Landlock &operator=(const Landlock &) = delete;

    /** False when the kernel refused the ruleset. */
    bool isValid() const;

    /** Reading path (a file or a folder, and what lies beneath), and executing what is there if execute. */
    bool allowReading(const QString &path, bool execute);
    /** Reading and writing the device path (/dev/null, ...). */
    bool allowDevice(const QString &path);
    /** Everything beneath the folder path. */
    bool allowEverything(const QString &path);

    /** Applies the ruleset to this thread and what it starts; needs no new privileges first. */
    bool restrictSelf();

private:
    bool allow(const QString &path, quint64 folderRights, quint64 fileRights);

    int m_abi = 0;
    int m_ruleset = -1;
    quint64 m_handledFiles = 0;
};

} // namespace LumoPluginHost
