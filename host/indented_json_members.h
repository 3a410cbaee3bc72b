// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoHost {

/**
 * The members of one JSON object written as Qt writes them, indented
 * (QJsonDocument::Indented) or compact, for the reports of many plug-ins, which Qt's
 * containers build and write slowly. The caller gives the members in the order in which Qt
 * sorts their keys (the keys' bytes); a key is plain ASCII, written as it is. The object is
 * opened when this is made and closed by close().
 */
class IndentedJsonMembers
{
public:
    /** Opens an object whose members are depth levels in (four spaces each), or one without any space. */
    IndentedJsonMembers(QByteArray &out, int depth, bool compact = false);

    /** The next member's key; its value is written next, by the caller or by one below. */
    void key(const char *name);
    void text(const char *name, const QString &value);
    /** The value, or null when it is empty. */
    void textOrNull(const char *name, const QString &value);
    void boolean(const char *name, bool value);
    void number(const char *name, int value);
    /** A list of strings. */
    void strings(const char *name, const QStringList &values);
    /** Ends the object, which must have a member when indented. */
    void close();

    /** The depth of the members. */
    int depth() const { return m_depth; }
    /** Whether the members are written compact. */
    bool compact() const { return m_compact; }

    /** A string value as Qt writes it. */
    static void appendString(QByteArray &out, const QString &value);
    /**
     * Before each of count elements of a list, and after the last, what Qt writes around
     * them, for a list that is the value of a member at depth: at is the element about to be
     * written, count after the last.
     */
    static void appendListPunctuation(QByteArray &out, int at, int count, int depth, bool compact);
    /**
     * The JSON value at the start of compact (as Qt writes it compactly) written as Qt writes
     * it indented, as the value of a member at depth; *used is how many bytes it took. False
     * when compact does not start with such a value, or nests deeper than a report does.
     */
    static bool appendIndented(QByteArray &out, const char *compact, qsizetype size, int depth, qsizetype *used);
    /**
     * The end of the string that starts at text[0] ('"'), one past its closing quote; 0 when
     * it is none, or not as Qt writes one (an escape that Qt does not write).
     */
    static qsizetype stringEnd(const char *text, qsizetype size);

private:
    QByteArray &m_out;
    int m_depth;
    bool m_compact;
    bool m_any = false;
};

} // namespace LumoHost
