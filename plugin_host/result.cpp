// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/result.h>

#include <iterator>

namespace LumoPluginHost {

namespace {

// In the order of the enumeration.
const char *const keys[] = {
    "",           "missing",     "not-a-file",        "unreadable",  "not-a-plugin", "other-qt",
    "unresolved-symbol", "cannot-load", "no-instance", "other-plugin-kind", "no-ui", "no-widget",
    "threw",      "crashed",     "exited",            "timed-out",   "bad-report", "out-of-memory",
    "other-machine", "still-mapped", "crashed-before",
};
// Catches a missing or surplus key, but not two in the wrong order. A reason added after
// CrashedBefore must take its place here.
static_assert(std::size(keys) == int(Reason::CrashedBefore) + 1, "one key for every reason");

} // namespace

QString reasonKey(Reason reason)
{
    // A number outside the table, possible through a cast, gives a null string instead of a read
    // past the array.
    const int index = int(reason);
    return index >= 0 && index < int(std::size(keys)) ? QString::fromLatin1(keys[index]) : QString();
}

Reason reasonFromKey(const QString &key)
{
    // Starts at 1 because key 0 is the empty text; an empty key and an unknown one both end as
    // None.
    for (int index = 1; index < int(std::size(keys)); ++index) {
        if (key == QLatin1String(keys[index]))
            return Reason(index);
    }
    return Reason::None;
}

Result Result::failure(Reason reason, QString message)
{
    Result result;
    result.m_reason = reason;
    result.m_message = std::move(message);
    return result;
}

} // namespace LumoPluginHost
