// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/result.h>

#include <QJsonObject>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

namespace LumoPluginHost {

class PluginFileData;

/**
 * What a host can know of a plug-in file without running any of its code: whether it is
 * there and readable, its Qt plug-in metadata (in the form this Qt writes, or the version
 * that the other major version's form names), the processor it was built for, the Qt Core
 * library it links, what it exports and how it is hardened. Everything is read from the file's ELF structure in this
 * process, once, when the object is made: no tool is run and nothing is loaded. A file
 * that is no regular file (a FIFO, a device) is never opened for reading.
 *
 * loadability() is the one answer to "can this host load this file"; PluginLoader asks it
 * before it loads anything.
 */
class PluginFile
{
public:
    /** Reads path; relative paths are taken from the current folder. */
    explicit PluginFile(const QString &path);
    /** Copies share what was read. */
    PluginFile(const PluginFile &other);
    /** Copies share what was read. */
    PluginFile &operator=(const PluginFile &other);
    ~PluginFile();

    /** The file's absolute path. */
    QString path() const;

    /**
     * Whether the file can be read at all: Reason::Missing; NotAFile for a folder, a FIFO, a
     * device or a link that leads to itself or round a loop of links; Unreadable when it, or
     * a folder on its way, may not be read; or success.
     */
    Result access() const;
    /** Whether it is an ELF file this reader understands (of either class and byte order). */
    bool isElf() const;

    /**
     * The plug-in metadata as this Qt reads it (IID, className, MetaData, version, debug),
     * or empty when the file has none this Qt can read: the object QPluginLoader::metaData()
     * gives, made from the bytes that this object's own bounded reads took from the file
     * (nothing is mapped), so that a file cut while it is read is read as cut.
     */
    QJsonObject metaData() const;
    /** The single text of the metadata's "Keys", or empty when it is not a list of one text. */
    QString key() const;
    /**
     * The Qt version that the metadata names, encoded as QT_VERSION is, without the patch
     * level (0x060400 for 6.4), read in either major version's form: Qt 5's .qtmetadata
     * block or Qt 6's ELF note. 0 when the file has neither.
     */
    int qtVersion() const;
    /** The major version of the Qt Core library the file links (5 or 6), or 0. */
    int linkedQtMajor() const;

    /**
     * The functions the file exports (global, weak and indirect), sorted, each once: found
     * as the dynamic loader finds them, also in a file without section headers.
     */
    QStringList exportedFunctions() const;
    /**
     * Whether it exports qt_plugin_instance, the entry point that makes a plug-in's root
     * object: without it, Qt's loader would load the code only to find nothing to call.
     */
    bool exportsInstance() const;
    /** The libraries the file needs (DT_NEEDED), in its order. */
    QStringList neededLibraries() const;
    /** Whether it has a RELRO segment. */
    bool hasRelro() const;
    /** Whether it asks to be bound immediately (DT_BIND_NOW, or the NOW flag). */
    bool bindsNow() const;
    /** Whether it has a GNU_STACK program header (without one, the stack may be executable). */
    bool hasStackHeader() const;
    /** Whether its GNU_STACK program header asks for an executable stack. */
    bool hasExecutableStack() const;
    /**
     * What the file lacks of the hardening a host expects (RELRO, immediate binding, a stack
     * that cannot run code), in one line; empty when it has it all.
     */
    QString hardeningProblem() const;

    /**
     * Whether this host can load the file: access(); Reason::CannotLoad for a name that is
     * not valid UTF-8, which Qt's loader cannot open (load such a file under another name);
     * Reason::NotAPlugin for a file that is no ELF file; Reason::OtherMachine for one built
     * for another processor, class or byte order than this host ("built for AArch64
     * (64-bit, little-endian), but this host runs on x86-64 (64-bit, little-endian)"); then
     * Reason::NotAPlugin (no metadata; the message says whether it exports
     * qt_plugin_instance, and names the other Qt that a library links) and Reason::OtherQt
     * for a plug-in (it has metadata or exports qt_plugin_instance) of another major version,
     * or of a newer minor one ("built for Qt 6.4, but this host runs Qt 5.15.8"); success
     * when loading may be tried.
     */
    Result loadability() const;

    /**
     * The functions that a plug-in built on this Qt exports, sorted: qt_plugin_instance and
     * Qt's metadata query (qt_plugin_query_metadata on Qt 5, qt_plugin_query_metadata_v2 on
     * Qt 6).
     */
    static QStringList entryPoints();

private:
    QSharedDataPointer<PluginFileData> d;
};

} // namespace LumoPluginHost
