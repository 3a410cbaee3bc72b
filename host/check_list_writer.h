// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>

namespace LumoHost {

/**
 * The validator's checks as lumo-host --validate --list prints them, from CheckRegistry:
 * each check's name, level, whether it is a gate, and its summary. The manual page's list of
 * checks is made from roff() when the host is built, so that it says what the code checks.
 */
class CheckListWriter
{
public:
    /** A table for people: one row a check, name, level, gate and summary. */
    static QString text();
    /** A JSON array, one object a check: name, level, gate (true or false), summary. */
    static QByteArray json();
    /** The manual page's list: a subsection a level, a tagged paragraph a check. */
    static QString roff();
};

} // namespace LumoHost
