// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include "child_protocol_p.h"

#include <LumoPluginHost/result.h>

#include <LumoPluginHost/scan_verdict.h>

namespace LumoPluginHost {

/**
 * How a child ended, decided by ChildProtocol and worded here once for every caller: the
 * inspections of lumo-host and of PluginScanner, and the validator's checks. A finished
 * child's result is taken as the report, as it is.
 */
class ScanOutcome
{
public:
    /**
     * The failure that says how a child that gave no result ended, its message in one line
     * ("crashed with SIGSEGV (Segmentation fault) in CreateUI"), or success for a Finished
     * outcome. timeoutMs is the child's time limit, memoryLimitMb its memory limit (0: none);
     * process names the child in the messages that speak of it ("inspecting", "checking").
     */
    static Result failure(const ChildProtocol::Outcome &outcome, int timeoutMs, int memoryLimitMb,
                          const QString &process = QStringLiteral("inspecting"));
    /** The verdict on file; a Finished outcome's result is the report, as it is. */
    static ScanVerdict verdict(const QString &file, const ChildProtocol::Outcome &outcome, int timeoutMs,
                               int memoryLimitMb);
    /** What an inspecting child hands its parent, the host's result and report in a QDataStream. */
    static QByteArray encodeResult(const Result &result, const QByteArray &report);
    /** Reads what encodeResult() made into *result and *report; false when it is not that. */
    static bool decodeResult(const QByteArray &bytes, Result *result, QByteArray *report);
};

} // namespace LumoPluginHost
