// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <type_traits>

namespace LumoPluginHost {

/**
 * Reads back what a RecordWriter wrote, from bytes that must outlive it. A read past the end
 * or of a length beyond what is left fails the reader (ok() false) and gives an empty or zero
 * value; every later read fails too.
 */
class RecordReader final
{
public:
    /** Reads from bytes. */
    explicit RecordReader(const QByteArray &bytes)
        : m_at(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    {
    }

    /** Reads an integer. */
    template<typename Integer>
    RecordReader &operator>>(Integer &value)
    {
        static_assert(std::is_integral<Integer>::value, "a record holds integers, texts and bytes");
        value = 0;
        if (take(sizeof value))
            std::memcpy(&value, m_at - sizeof value, sizeof value);
        return *this;
    }
    /** Reads bytes. */
    RecordReader &operator>>(QByteArray &bytes)
    {
        quint32 size = 0;
        *this >> size;
        bytes = take(size) ? QByteArray(m_at - size, int(size)) : QByteArray();
        return *this;
    }
    /** Reads text. */
    RecordReader &operator>>(QString &text)
    {
        quint32 units = 0;
        *this >> units;
        const size_t size = size_t(units) * sizeof(QChar);
        if (units == 0 || !take(size)) {
            text.clear();
            return *this;
        }
        text.resize(int(units));
        std::memcpy(static_cast<void *>(text.data()), m_at - size, size);
        return *this;
    }

    /** Whether every read so far found what it read. */
    bool ok() const { return m_at != nullptr; }
    /** Whether everything was read, and read well. */
    bool atEnd() const { return m_at != nullptr && m_at == m_end; }

private:
    // Moves past size bytes, when that many are left.
    bool take(size_t size)
    {
        if (m_at == nullptr || size > size_t(m_end - m_at)) {
            m_at = nullptr;
            return false;
        }
        m_at += size;
        return true;
    }

    const char *m_at;
    const char *m_end;
};

} // namespace LumoPluginHost
