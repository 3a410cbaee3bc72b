// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace LumoPluginHost {

/**
 * File names as the bytes they are. Qt decodes a name that is not valid UTF-8 with U+FFFD
 * and cannot give the bytes back, so such a name is carried in a QString with each byte
 * that is not part of valid UTF-8 as a lone surrogate U+DC80..U+DCFF (as Python's
 * "surrogateescape" does): decode() and encode() are each other's inverse, and a valid
 * UTF-8 name decodes exactly as QFile::decodeName decodes it.
 */
class FileName final
{
public:
    /** bytes as a name, each byte outside valid UTF-8 as U+DC80 + (byte - 0x80). */
    static QString decode(const QByteArray &bytes)
    {
        if (isAscii(bytes.constData(), bytes.size()))
            return QString::fromLatin1(bytes);
        QString name;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        const int size = int(bytes.size());
        for (int at = 0; at < size;) {
            const unsigned lead = data[at];
            const int length = lead < 0x80     ? 1
                : lead >= 0xC2 && lead <= 0xDF ? 2
                : lead >= 0xE0 && lead <= 0xEF ? 3
                : lead >= 0xF0 && lead <= 0xF4 ? 4
                                               : 0;
            char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
            bool valid = length > 0 && at + length <= size;
            for (int next = 1; valid && next < length; ++next) {
                valid = (data[at + next] & 0xC0) == 0x80;
                code = (code << 6) | (data[at + next] & 0x3Fu);
            }
            // Overlong forms, encoded surrogates and code points beyond Unicode are no UTF-8.
            if (valid
                && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
                    || (code >= 0xD800 && code <= 0xDFFF)))
                valid = false;
            if (!valid) {
                name += QChar(ushort(0xDC00 + lead));
                ++at;
                continue;
            }
            if (code >= 0x10000) {
                name += QChar(QChar::highSurrogate(uint(code)));
                name += QChar(QChar::lowSurrogate(uint(code)));
            } else {
                name += QChar(ushort(code));
            }
            at += length;
        }
        return name;
    }

    /** The bytes of name, as decode() read them. */
    static QByteArray encode(const QString &name)
    {
        if (isAscii(name))
            return name.toLatin1();
        QByteArray bytes;
        int from = 0;
        for (int at = 0; at < name.size(); ++at) {
            if (isEscapedByte(name, at)) {
                bytes += name.mid(from, at - from).toUtf8();
                bytes += char(name.at(at).unicode() - 0xDC00);
                from = at + 1;
            }
        }
        return bytes + name.mid(from).toUtf8();
    }

    /** Whether name stands for bytes that are not valid UTF-8. */
    static bool hasEscapedBytes(const QString &name)
    {
        for (int at = 0; at < name.size(); ++at) {
            if (isEscapedByte(name, at))
                return true;
        }
        return false;
    }

    /** Whether Qt's own file functions (QFile, QFileInfo, QPluginLoader) reach the file of name. */
    static bool isQtNameable(const QString &name)
    {
        return isAscii(name) || QFile::encodeName(name) == encode(name);
    }

    /** name for people and JSON: each escaped byte as U+FFFD, as Qt itself decodes it. */
    static QString displayed(const QString &name)
    {
        QString shown = name;
        for (int at = 0; at < shown.size(); ++at) {
            if (isEscapedByte(shown, at))
                shown[at] = QChar::ReplacementCharacter;
        }
        return shown;
    }

    /**
     * name made absolute and clean by string operations alone: QFileInfo goes through
     * Qt's encoding and back, which loses escaped bytes.
     */
    static QString absolute(const QString &name)
    {
        return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name);
    }

    /** Whether name is ASCII alone, which every encoding writes as it is (most names are). */
    static bool isAscii(const QString &name)
    {
        for (const QChar c : name) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    }
    /** Whether the size bytes at data are ASCII alone. */
    static bool isAscii(const char *data, qsizetype size)
    {
        for (qsizetype at = 0; at < size; ++at) {
            if (static_cast<unsigned char>(data[at]) >= 0x80)
                return false;
        }
        return true;
    }

    /** Whether the character at at is an escaped byte: a lone U+DC80..U+DCFF. */
    static bool isEscapedByte(const QString &name, int at)
    {
        const ushort unit = name.at(at).unicode();
        return unit >= 0xDC80 && unit <= 0xDCFF && (at == 0 || !name.at(at - 1).isHighSurrogate());
    }
};

} // namespace LumoPluginHost
