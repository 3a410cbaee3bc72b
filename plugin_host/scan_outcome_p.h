// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include "child_runner_p.h"

#include <LumoPluginHost/scan_verdict.h>

namespace LumoPluginHost {

/**
 * The verdict of a child's outcome for file: how it ended, with the library's message; a
 * finished child's result taken as the report. For PluginScanner's workers, whose result
 * also carries the host's own verdict, and for a host that runs ChildRunner itself.
 */
class ScanOutcome
{
public:
    /** The verdict; a Finished outcome's result is the report, as it is. */
    static ScanVerdict verdict(const QString &file, const ChildRunner::Outcome &outcome, int timeoutMs);
    /** What a worker hands its parent for the host's result and report. */
    static QByteArray payload(const Result &result, const QByteArray &report);
    /** Reads payload into *result and *report; false when it is not one. */
    static bool readPayload(const QByteArray &payload, Result *result, QByteArray *report);
};

} // namespace LumoPluginHost
