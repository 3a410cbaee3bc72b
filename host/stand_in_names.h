// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "ending_signals.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace LumoHost {

/**
 * Names that Qt can open for files whose names it cannot (LumoPluginHost::FileName), in a
 * folder of the host's own under the temporary folder, made with the first of them: a hard
 * link to the file, or where none can be made (another file system), a copy streamed by the
 * kernel that keeps the file's holes, so that no file costs the host memory. The folder and
 * everything in it go when this goes, and when SIGHUP, SIGINT or SIGTERM ends the host
 * (EndingSignals); only a SIGKILL, which no process sees, leaves them behind. One at a time in a process.
 */
class StandInNames final
{
public:
    StandInNames() = default;
    ~StandInNames();
    StandInNames(const StandInNames &) = delete;
    StandInNames &operator=(const StandInNames &) = delete;

    /**
     * A name for file that Qt can open; empty when none can be made. A plug-in that finds
     * its libraries through $ORIGIN does not find them from there.
     */
    QString nameFor(const QString &file);

private:
    bool makeFolder();

    QByteArray m_folder;
    int m_count = 0;
    std::optional<EndingSignals> m_endingSignals;
};

} // namespace LumoHost
