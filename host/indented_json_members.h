// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoHost {

/**
 * The members of one JSON object written as Qt writes them indented
 * (QJsonDocument::Indented), for the reports of many plug-ins, which Qt's containers build
 * and write slowly. The caller gives the members in the order in which Qt sorts their keys
 * (the keys' bytes); a key is plain ASCII, written as it is. The object is opened when
 * this is made and closed by close().
 */
class IndentedJsonMembers
{
public:
    /** Opens an object whose members are depth levels in (four spaces each). */
    IndentedJsonMembers(QByteArray &out, int depth);

    /** The next member's key; its value is written next, by the caller or by one below. */
    void key(const char *name);
    void text(const char *name, const QString &value);
    /** The value, or null when it is empty. */
    void textOrNull(const char *name, const QString &value);
    void boolean(const char *name, bool value);
    void number(const char *name, int value);
    /** Ends the object, which must have a member. */
    void close();

    /** A string value as Qt writes it. */
    static void appendString(QByteArray &out, const QString &value);
    /** A list of strings as Qt writes it, as a member's value at depth. */
    static void appendStrings(QByteArray &out, const QStringList &values, int depth);

private:
    QByteArray &m_out;
    int m_depth;
    bool m_any = false;
};

} // namespace LumoHost
