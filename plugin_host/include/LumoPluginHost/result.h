// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

namespace LumoPluginHost {

/**
 * Why a host could not use a plug-in file, or what ended the process that tried. Each
 * reason has a stable key (reasonKey()), which reports and tests match, never the message.
 */
enum class Reason {
    None,             ///< no failure; key ""
    Missing,          ///< "missing": the file does not exist
    NotAFile,         ///< "not-a-file": it is no regular file (a folder, a FIFO, a device)
    Unreadable,       ///< "unreadable": it, or a folder holding it, cannot be read
    NotAPlugin,       ///< "not-a-plugin": no Qt plug-in (no metadata)
    OtherQt,          ///< "other-qt": a plug-in of another Qt major version, or of a newer Qt
    UnresolvedSymbol, ///< "unresolved-symbol": it needs a symbol that no loaded library defines
    CannotLoad,       ///< "cannot-load": the dynamic loader refused it for another reason
    NoInstance,       ///< "no-instance": it gives no plug-in object
    OtherPluginKind,  ///< "other-plugin-kind": its object is no client-UI plug-in
    NoUi,             ///< "no-ui": CreateUI built no UI object
    NoWidget,         ///< "no-widget": the UI object has no widget
    Threw,            ///< "threw": an operation of the contract threw
    Crashed,          ///< "crashed": its process ended with a signal
    Exited,           ///< "exited": its process ended with an exit code before it was done
    TimedOut,         ///< "timed-out": it did not finish in time
    BadReport,        ///< "bad-report": its process left no readable report
    OutOfMemory,      ///< "out-of-memory": its process ran out of memory under the host's limit
    OtherMachine,     ///< "other-machine": built for another processor, class or byte order
    StillMapped,      ///< "still-mapped": the file was replaced, and its old library is still mapped here
    CrashedBefore,    ///< "crashed-before": it took the host down in an earlier run (CrashJournal)
};

/** The stable key of reason, as reports carry it ("missing", "other-qt", ...); empty for None. */
QString reasonKey(Reason reason);

/** The reason whose key is key; Reason::None when no reason has it. */
Reason reasonFromKey(const QString &key);

/**
 * The outcome of a step of hosting a plug-in: success, or a reason with a message that
 * says what was found, in one line ("built for Qt 6.4, but this host runs Qt 5.15.8").
 * Callers branch on reason(), never on the message.
 */
class Result
{
public:
    /** Success. */
    Result() = default;
    /** A failure for reason, saying message. */
    static Result failure(Reason reason, QString message);

    /** True on success. */
    bool isOk() const { return m_reason == Reason::None; }
    /** True on success. */
    explicit operator bool() const { return isOk(); }
    /** Why it failed; Reason::None on success. */
    Reason reason() const { return m_reason; }
    /** The stable key of reason(); empty on success. */
    QString reasonKey() const { return LumoPluginHost::reasonKey(m_reason); }
    /** What was found, in one line; empty on success. */
    QString message() const { return m_message; }

private:
    Reason m_reason = Reason::None;
    QString m_message;
};

} // namespace LumoPluginHost
