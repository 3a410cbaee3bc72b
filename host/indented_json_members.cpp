// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "indented_json_members.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace LumoHost {

namespace {

// Deeper than any report nests: a child's report that nests deeper is no report.
constexpr int deepest = 8;

// The length of the UTF-8 sequence at text[0], a byte of 0x80 or more; 0 when it is none
// (overlong, a surrogate, beyond Unicode, cut short), as Qt's reader refuses those.
int utf8Length(const unsigned char *text, qsizetype size)
{
    const unsigned lead = text[0];
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF              ? 3
        : lead >= 0xF0 && lead <= 0xF4              ? 4
                                                    : 0;
    if (length == 0 || size < length)
        return 0;
    for (int next = 1; next < length; ++next) {
        if ((text[next] & 0xC0) != 0x80)
            return 0;
    }
    const unsigned second = text[1];
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// The re-indented text written straight into its QByteArray, grown seldom: QByteArray's and
// std::string's appends cost more than the few bytes that most of them add.
class Writer
{
public:
    explicit Writer(QByteArray &out, qsizetype expected)
        : m_out(out)
        , m_start(out.size())
        , m_used(m_start)
    {
        grow(expected);
    }

    void append(const char *text, qsizetype size)
    {
        std::memcpy(room(size), text, size_t(size));
    }
    void append(char c)
    {
        *room(1) = c;
    }
    // A line break, then depth levels of indentation.
    void breakLine(int depth)
    {
        char *const at = room(1 + 4 * qsizetype(depth));
        at[0] = '\n';
        std::memset(at + 1, ' ', size_t(4 * depth));
    }
    // Ends the text as written, or leaves out as it was.
    void finish(bool keep)
    {
        m_out.resize(keep ? m_used : m_start);
    }

private:
    char *room(qsizetype size)
    {
        if (qsizetype(m_out.size()) - m_used < size)
            grow(size);
        char *const at = m_data + m_used;
        m_used += size;
        return at;
    }
    void grow(qsizetype size)
    {
        m_out.resize(qMax<qsizetype>(2 * qsizetype(m_out.size()), m_used + size));
        m_data = m_out.data();
    }

    QByteArray &m_out;
    const qsizetype m_start;
    qsizetype m_used;
    char *m_data = nullptr;
};

// How many of the eight bytes at text, from the first, are printable ASCII or DEL but neither
// the quote nor the backslash, the bytes that a string holds most: eight are skipped at once.
int plainBytes(const unsigned char *text)
{
    const std::uint64_t word = qFromLittleEndian<quint64>(text);
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // With no byte of 0x80 or more (word's own high bits), a byte under 0x20 borrows into its
    // high bit when 0x20 is taken from each, and a byte equal to the quote or the backslash
    // when one is taken from its xor with them. A borrow runs only towards the later bytes,
    // so that the first high bit set is that of the first byte that is not plain.
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    const std::uint64_t special = ((word - ones * 0x20) | (quote - ones) | (backslash - ones) | word) & highs;
    return special == 0 ? 8 : int(qCountTrailingZeroBits(special) / 8);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the whole number at text[0], 0 when it is none: a report's numbers are
// counts, which Qt writes as integers, and those of up to 15 digits Qt reads back as they are.
qsizetype numberLength(const char *text, qsizetype size)
{
    qsizetype length = text[0] == '-' ? 1 : 0;
    if (length < size && text[length] == '0')
        return length == 0 ? 1 : 0;
    const qsizetype first = length;
    while (length < size && isDigit(text[length]) && length - first < 15)
        ++length;
    if (length == first || (length < size && (isDigit(text[length]) || std::strchr(".eE", text[length]))))
        return 0;
    return length;
}

// The length of the escape at text[0] ('\\') as Qt writes one, 0 when it is none: Qt writes a
// control character without a short form, and a lone surrogate, as \uXXXX in lower case, and
// every other character as it is, so that no other escape reads back as it came.
qsizetype escapeLength(const char *text, qsizetype size)
{
    if (size < 2)
        return 0;
    if (std::strchr("\"\\bfnrt", text[1]) && text[1] != '\0')
        return 2;
    if (text[1] != 'u' || size < 6)
        return 0;
    int code = 0;
    for (int at = 2; at < 6; ++at) {
        const char *const hex = "0123456789abcdef";
        const char *const digit = std::strchr(hex, text[at]);
        if (!digit || text[at] == '\0')
            return 0;
        code = code * 16 + int(digit - hex);
    }
    const bool shortForm = code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r';
    return (code < 0x20 && !shortForm) || (code >= 0xD800 && code <= 0xDFFF) ? 6 : 0;
}

bool indentValue(Writer &out, const char *text, qsizetype size, int depth, int nesting, qsizetype *used);

// An object or list at text[0]: its members or elements, each on its own line.
bool indentContainer(Writer &out, const char *text, qsizetype size, int depth, int nesting, qsizetype *used)
{
    const bool object = text[0] == '{';
    const char close = object ? '}' : ']';
    out.append(text[0]);
    qsizetype at = 1;
    if (at < size && text[at] == close) {
        out.breakLine(depth);
        out.append(close);
        *used = at + 1;
        return true;
    }
    // Qt writes an object's keys in the order of their bytes, each once.
    std::string_view previousKey;
    for (;;) {
        out.breakLine(depth + 1);
        if (object) {
            const qsizetype keyEnd
                = at < size && text[at] == '"' ? IndentedJsonMembers::stringEnd(text + at, size - at) : 0;
            if (keyEnd == 0 || at + keyEnd >= size || text[at + keyEnd] != ':')
                return false;
            const std::string_view key(text + at + 1, size_t(keyEnd - 2));
            if (at > 1 && key <= previousKey)
                return false;
            previousKey = key;
            out.append(text + at, keyEnd);
            out.append(": ", 2);
            at += keyEnd + 1;
        }
        qsizetype value = 0;
        if (at >= size || !indentValue(out, text + at, size - at, depth + 1, nesting + 1, &value))
            return false;
        at += value;
        if (at < size && text[at] == ',') {
            out.append(',');
            ++at;
            continue;
        }
        if (at >= size || text[at] != close)
            return false;
        out.breakLine(depth);
        out.append(close);
        *used = at + 1;
        return true;
    }
}

// The length of word at text[0], 0 when it is not there.
qsizetype wordLength(const char *text, qsizetype size, std::string_view word)
{
    const qsizetype length = qsizetype(word.size());
    return size >= length && std::memcmp(text, word.data(), word.size()) == 0 ? length : 0;
}

bool indentValue(Writer &out, const char *text, qsizetype size, int depth, int nesting, qsizetype *used)
{
    if (nesting > deepest)
        return false;
    if (text[0] == '{' || text[0] == '[')
        return indentContainer(out, text, size, depth, nesting, used);
    qsizetype length = 0;
    switch (text[0]) {
    case '"':
        length = IndentedJsonMembers::stringEnd(text, size);
        break;
    case 't':
        length = wordLength(text, size, "true");
        break;
    case 'f':
        length = wordLength(text, size, "false");
        break;
    case 'n':
        length = wordLength(text, size, "null");
        break;
    default:
        length = numberLength(text, size);
        break;
    }
    if (length == 0)
        return false;
    out.append(text, length);
    *used = length;
    return true;
}

} // namespace

IndentedJsonMembers::IndentedJsonMembers(QByteArray &out, int depth, bool compact)
    : m_out(out)
    , m_depth(depth)
    , m_compact(compact)
{
    m_out += compact ? "{" : "{\n";
}

void IndentedJsonMembers::key(const char *name)
{
    // Put together first and appended once: each of QByteArray's appends costs more than the
    // few bytes that it adds.
    const size_t nameSize = std::strlen(name);
    const size_t indentation = m_compact ? 0 : size_t(4 * m_depth);
    // ",\n", the indentation, the quoted name, ": ".
    const size_t most = 2 + indentation + nameSize + 4;
    char shortLine[128];
    std::string longLine(most > sizeof shortLine ? most : 0, ' ');
    char *const start = most > sizeof shortLine ? longLine.data() : shortLine;
    char *at = start;
    if (m_any) {
        *at++ = ',';
        if (!m_compact)
            *at++ = '\n';
    }
    m_any = true;
    at = static_cast<char *>(std::memset(at, ' ', indentation)) + indentation;
    *at++ = '"';
    at = static_cast<char *>(std::memcpy(at, name, nameSize)) + nameSize;
    *at++ = '"';
    *at++ = ':';
    if (!m_compact)
        *at++ = ' ';
    m_out.append(start, int(at - start));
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

void IndentedJsonMembers::strings(const char *name, const QStringList &values)
{
    key(name);
    for (int index = 0; index < values.size(); ++index) {
        appendListPunctuation(m_out, index, int(values.size()), m_depth, m_compact);
        appendString(m_out, values.at(index));
    }
    appendListPunctuation(m_out, int(values.size()), int(values.size()), m_depth, m_compact);
}

void IndentedJsonMembers::close()
{
    if (!m_compact) {
        m_out += '\n';
        m_out.append(4 * (m_depth - 1), ' ');
    }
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

void IndentedJsonMembers::appendListPunctuation(QByteArray &out, int at, int count, int depth, bool compact)
{
    if (compact) {
        out += at == 0 ? (count == 0 ? "[]" : "[") : at < count ? "," : "]";
        return;
    }
    if (at == 0)
        out += "[\n";
    else if (at < count)
        out += ",\n";
    else if (count > 0)
        out += '\n';
    out.append(4 * (at < count ? depth + 1 : depth), ' ');
    if (at == count)
        out += ']';
}

bool IndentedJsonMembers::appendIndented(QByteArray &out, const char *compact, qsizetype size, int depth,
                                         qsizetype *used)
{
    if (size == 0)
        return false;
    // Indenting about doubles a report's findings.
    Writer writer(out, 2 * size);
    const bool indented = indentValue(writer, compact, size, depth, 0, used);
    writer.finish(indented);
    return indented;
}

qsizetype IndentedJsonMembers::stringEnd(const char *text, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    for (qsizetype at = 1; at < size;) {
        while (size - at >= 8) {
            const int plain = plainBytes(bytes + at);
            at += plain;
            if (plain < 8)
                break;
        }
        if (at >= size)
            break;
        const unsigned char c = bytes[at];
        if (c == '"')
            return at + 1;
        if (c < 0x20)
            return 0;
        if (c == '\\') {
            const qsizetype length = escapeLength(text + at, size - at);
            if (length == 0)
                return 0;
            at += length;
            continue;
        }
        if (c < 0x80) {
            ++at;
            continue;
        }
        const int length = utf8Length(bytes + at, size - at);
        if (length == 0)
            return 0;
        at += length;
    }
    return 0;
}

} // namespace LumoHost
