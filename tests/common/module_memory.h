// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The module's manager table as a host sees it from outside: hidden, and found only
// through the file's symbol table.

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <array>
#include <cstring>

#include <dlfcn.h>

namespace ModuleMemory {

/** The table's 64 positions in order. */
using Table = std::array<void *, 64>;

/** Offset of the manager table from the start of file's image, from its symbol table; 0 if none. */
inline quintptr tableOffset(const char *file)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QString::fromUtf8(file)});
    if (!nm.waitForFinished())
        return 0;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        if (line.endsWith("theTableE"))
            return line.split(' ').first().toULongLong(nullptr, 16);
    }
    return 0;
}

/** Address of the table in the loaded image that holds inImage (any address inside it). */
inline quintptr tableAddress(const void *inImage, quintptr offset)
{
    Dl_info info;
    if (offset == 0 || dladdr(inImage, &info) == 0)
        return 0;
    return reinterpret_cast<quintptr>(info.dli_fbase) + offset;
}

inline Table readTable(quintptr address)
{
    Table table;
    std::memcpy(table.data(), reinterpret_cast<const void *>(address), sizeof table);
    return table;
}

} // namespace ModuleMemory
