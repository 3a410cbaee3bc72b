// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>

#include <type_traits>

namespace LumoPluginHost {

/**
 * Writes values into bytes as RecordReader reads them back: integers whole, in this
 * machine's byte order, and texts and byte arrays after their length. Meant for files that
 * one machine writes and reads itself (the scan cache, what a host keeps in it), where
 * QDataStream's device and byte swapping would be most of the cost of reading them back.
 */
class RecordWriter final
{
public:
    /** Appends to out. */
    explicit RecordWriter(QByteArray *out)
        : m_out(out)
    {
    }

    /** Appends an integer. */
    template<typename Integer>
    RecordWriter &operator<<(Integer value)
    {
        static_assert(std::is_integral<Integer>::value, "a record holds integers, texts and bytes");
        m_out->append(reinterpret_cast<const char *>(&value), int(sizeof value));
        return *this;
    }
    /** Appends bytes after their size. */
    RecordWriter &operator<<(const QByteArray &bytes)
    {
        *this << quint32(bytes.size());
        m_out->append(bytes);
        return *this;
    }
    /** Appends text, its UTF-16 units after their count. */
    RecordWriter &operator<<(const QString &text)
    {
        *this << quint32(text.size());
        m_out->append(reinterpret_cast<const char *>(text.constData()), int(text.size() * sizeof(QChar)));
        return *this;
    }

private:
    QByteArray *m_out;
};

} // namespace LumoPluginHost
