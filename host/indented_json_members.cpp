// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "indented_json_members.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace LumoHost {

// Keeps a reference to out, which must outlive this object. The outermost object has depth 1.
IndentedJsonMembers::IndentedJsonMembers(QByteArray &out, int depth)
    : m_out(out)
    , m_depth(depth)
{
    m_out += "{\n";
}

void IndentedJsonMembers::key(const char *name)
{
    // The separator goes before each member but the first, so no comma is left behind the last
    // one.
    if (m_any)
        m_out += ",\n";
    m_any = true;
    // At depth 2 the key starts after 8 spaces.
    m_out.append(4 * m_depth, ' ');
    m_out += '"';
    m_out += name;
    m_out += "\": ";
}

void IndentedJsonMembers::text(const char *name, const QString &value)
{
    key(name);
    appendString(m_out, value);
}

void IndentedJsonMembers::textOrNull(const char *name, const QString &value)
{
    key(name);
    if (value.isEmpty())
        m_out += "null";
    else
        appendString(m_out, value);
}

void IndentedJsonMembers::boolean(const char *name, bool value)
{
    key(name);
    m_out += value ? "true" : "false";
}

void IndentedJsonMembers::number(const char *name, int value)
{
    key(name);
    m_out += QByteArray::number(value);
}

void IndentedJsonMembers::close()
{
    m_out += '\n';
    // The brace stands one level further out than the members: 4 spaces at depth 2. The depth must
    // therefore be at least 1.
    m_out.append(4 * (m_depth - 1), ' ');
    m_out += '}';
}

void IndentedJsonMembers::appendString(QByteArray &out, const QString &value)
{
    // Printable ASCII but the quote and the backslash goes out as it is; anything else is
    // left to Qt's own writer.
    const QChar *begin = value.constData();
    // An empty value counts as plain and becomes two quotes. In this range toLatin1() loses
    // nothing.
    const bool plain = std::all_of(begin, begin + value.size(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\');
    });
    if (plain) {
        out += '"';
        out += value.toLatin1();
        out += '"';
        return;
    }
    // ["TEXT"]
    const QByteArray written = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets, one byte at each end, and keeps the quoted, escaped text between
    // them.
    out.append(written.constData() + 1, written.size() - 2);
}

void IndentedJsonMembers::appendStrings(QByteArray &out, const QStringList &values, int depth)
{
    out += "[\n";
    for (int index = 0; index < values.size(); ++index) {
        out.append(4 * (depth + 1), ' ');
        appendString(out, values.at(index));
        // The last value gets no comma. An empty list skips the loop and still takes two lines.
        out += index + 1 < values.size() ? ",\n" : "\n";
    }
    out.append(4 * depth, ' ');
    out += ']';
}

} // namespace LumoHost
