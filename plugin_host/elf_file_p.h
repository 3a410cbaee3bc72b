// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library; not part of the API.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * What a host reads of an ELF file without loading it, read once in this process with
 * plain bounded reads: 32- and 64-bit files of either byte order, the program headers,
 * the dynamic section, the dynamic symbols and Qt's plug-in metadata in either major
 * version's form. A damaged file answers "nothing found" wherever the damage is,
 * never more than a bounded read per table.
 */
class ElfFile final
{
public:
    /** How much of the file read() reads. */
    enum class Reading {
        Whole,       ///< everything below
        Linking,     ///< what the dynamic loader links by: the program headers and the dynamic section alone
        SearchPaths, ///< as Linking, without the needed libraries and the soname
    };

    /**
     * Reads path, all of it or, with Reading::Linking, the class, byte order, machine, the
     * needed libraries, the soname, the search paths, binding and the segments' flags only
     * (no symbols, no sections, no metadata); with Reading::SearchPaths, not the needed
     * libraries nor the soname either. Anything that is no regular file (a FIFO, a device)
     * is refused after opening it without blocking, and read as no ELF file.
     */
    static ElfFile read(const QString &path, Reading reading = Reading::Whole);

    /** The errno of an open() that failed, 0 when the file was opened. */
    int openError() const { return m_openError; }
    /** Whether the file has a whole ELF header of a class and byte order known here. */
    bool isElf() const { return m_bits != 0; }
    /** 32 or 64, 0 when it is no ELF file. */
    int bits() const { return m_bits; }
    /** Whether its fields are stored most significant byte first. */
    bool isBigEndian() const { return m_bigEndian; }
    /** The processor it was built for (e_machine: EM_X86_64, EM_AARCH64, ...); 0 when no ELF file. */
    int machine() const { return m_machine; }

    /**
     * The Qt version of the plug-in metadata's header, as QT_VERSION without the patch
     * level: Qt 5's .qtmetadata block or Qt 6's .note.qt.metadata note; 0 without either.
     */
    int qtMetaDataVersion() const { return m_qtVersion; }
    /**
     * Qt's plug-in metadata as the file holds it, past the block's magic text or as the
     * note's description: the header (format, major, minor, requirements), then the CBOR
     * map; or an old Qt 5 build's binary JSON, which begins "qbjs". Null without either.
     * The block is found through the section headers, the note through them or, in a file
     * without them, through the program headers.
     */
    QByteArray qtMetaData() const { return m_qtMetaData; }
    /** The DT_NEEDED libraries, in the file's order. */
    QStringList neededLibraries() const { return m_needed; }
    /** The DT_SONAME, or empty. */
    QString soname() const { return m_soname; }
    /** The folders of its DT_RPATH and DT_RUNPATH, as written ($ORIGIN not expanded). */
    QStringList librarySearchPaths() const { return m_searchPaths; }
    /**
     * The defined global or weak functions (indirect ones too) of the dynamic symbol
     * table, sorted, each name once whatever its versions. The table is found as the
     * dynamic loader finds it, through the dynamic section and its hash table; through the
     * section headers only when the dynamic section names none.
     */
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
    int m_machine = 0;
    int m_qtVersion = 0;
    QByteArray m_qtMetaData;
    QStringList m_needed;
    QString m_soname;
    QStringList m_searchPaths;
    QStringList m_exported;
    bool m_relro = false;
    bool m_bindNow = false;
    bool m_stackHeader = false;
    bool m_executableStack = false;
};

} // namespace LumoPluginHost
