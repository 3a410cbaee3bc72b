// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library; not part of the API.

#pragma once

#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * What a host reads of an ELF file without loading it, read once in this process with
 * plain bounded reads: 32- and 64-bit files of either byte order, the program headers,
 * the dynamic section, the dynamic symbols and Qt's plug-in metadata header in either
 * major version's form. A damaged file answers "nothing found" wherever the damage is,
 * never more than a bounded read per table.
 */
class ElfFile final
{
public:
    /**
     * Reads path. Anything that is no regular file (a FIFO, a device) is refused after
     * opening it without blocking, and read as no ELF file.
     */
    static ElfFile read(const QString &path);

    /** The errno of an open() that failed, 0 when the file was opened. */
    int openError() const { return m_openError; }
    /** Whether the file has a whole ELF header of a class and byte order known here. */
    bool isElf() const { return m_bits != 0; }
    /** 32 or 64, 0 when it is no ELF file. */
    int bits() const { return m_bits; }
    /** Whether its fields are stored most significant byte first. */
    bool isBigEndian() const { return m_bigEndian; }

    /**
     * The Qt version of the plug-in metadata's header, as QT_VERSION without the patch
     * level: Qt 5's .qtmetadata block or Qt 6's .note.qt.metadata note; 0 without either.
     */
    int qtMetaDataVersion() const { return m_qtVersion; }
    /** The DT_NEEDED libraries, in the file's order. */
    QStringList neededLibraries() const { return m_needed; }
    /** The DT_SONAME, or empty. */
    QString soname() const { return m_soname; }
    /** The defined global or weak functions (indirect ones too) of .dynsym, sorted. */
    QStringList exportedFunctions() const { return m_exported; }

    /** Whether a PT_GNU_RELRO segment exists. */
    bool hasRelro() const { return m_relro; }
    /** Whether DT_BIND_NOW, DF_BIND_NOW or DF_1_NOW asks for binding at load. */
    bool bindsNow() const { return m_bindNow; }
    /** Whether a PT_GNU_STACK program header exists. */
    bool hasStackHeader() const { return m_stackHeader; }
    /** Whether the PT_GNU_STACK program header asks for an executable stack. */
    bool hasExecutableStack() const { return m_executableStack; }

private:
    template<typename Layout>
    friend class ElfReader;

    int m_openError = 0;
    int m_bits = 0;
    bool m_bigEndian = false;
    int m_qtVersion = 0;
    QStringList m_needed;
    QString m_soname;
    QStringList m_exported;
    bool m_relro = false;
    bool m_bindNow = false;
    bool m_stackHeader = false;
    bool m_executableStack = false;
};

} // namespace LumoPluginHost
