// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/scan_verdict.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace LumoPluginHost {

/**
 * What a host remembers of its plug-in files between runs, in a file that the host names:
 * for each file its verdict (ScanVerdict), keyed by the file's path, device, inode, size,
 * modification and status-change times. A verdict counts only while the file is unchanged:
 * any new write, replacement, rename over it or change of its status makes it be inspected
 * again. So do the libraries it may load from outside the system's folders (/usr, /lib...):
 * every place in its run path's folders ($ORIGIN expanded) and in LD_LIBRARY_PATH where the
 * loader would look for a library it needs, and those libraries' own, is kept with its
 * identity, or as absent, and a verdict is forgotten when any of them changes, goes or
 * appears. Give it to PluginScanner::setCache(), so that a second scan of unchanged files starts
 * no process, and a host that a plug-in brought down does not load that plug-in again until
 * its file changes. Beside a verdict, a host may keep what it made of it (keep(), kept()), so
 * that a second scan need not make it again.
 *
 * The cache file is not trusted blindly: one that others may write, or whose content is
 * damaged (it carries its own checksum) is ignored, and rewritten whole by save(). One that is
 * a symbolic link, no regular file, or another user's is ignored and never written: save()
 * fails (refusal() says why, for a host to refuse it before it starts). Nothing is read or
 * written through a link. The context (a host's version, its options, and
 * PluginScanner::cacheContext(): the environment that shapes loading and the protections in
 * force) is part of the file: a cache written in another context is ignored too.
 * Anyone who can write the cache file as its owner can make the host trust a file it never
 * inspected; keep it in a folder of the host's own.
 */
class ScanCache
{
public:
    /** A cache kept in file, for verdicts reached in context (empty for none). */
    explicit ScanCache(QString file, QByteArray context = QByteArray());

    /**
     * Reads the cache file. A missing file is an empty cache, and true; a file that is
     * ignored (see above) is an empty cache, and false with why in problem (if given).
     */
    bool load(QString *problem = nullptr);

    /**
     * The verdict remembered for file (as named to the scanner), if the file is unchanged
     * since: true, with *verdict set and its ScanVerdict::cached true. The file's identity
     * read here is the one remember() keys the new verdict by.
     */
    bool lookup(const QString &file, ScanVerdict *verdict);

    /** Remembers verdict for its file until the file changes; a NotStarted or NotConfined one is not kept. */
    void remember(const ScanVerdict &verdict);

    /**
     * Keeps bytes beside the verdict of file that this run remembered or found by lookup():
     * what a host made of it in a form of its own (its report, written whole), for a later
     * run that finds the same verdict to use as they are. Each form is kept once a file (a
     * few forms at most, the oldest forgotten), and goes with the verdict; a file with no
     * such verdict keeps nothing.
     */
    void keep(const QString &file, const QByteArray &form, const QByteArray &bytes);
    /** What keep() kept for the verdict of file in form, empty when nothing. */
    QByteArray kept(const QString &file, const QByteArray &form) const;

    /**
     * Writes the cache file whole, or not at all (a new file renamed over it), readable and writable by its
     * owner only; a file that would not change (nothing remembered since load() read it
     * intact, nothing forgotten) is left as it is. It keeps every verdict remembered in this
     * run and those read by load() whose files are still unchanged; the others are
     * forgotten. False, with error, when it could not be written: a host reports that as a
     * failure.
     */
    bool save(QString *error) const;

    /**
     * Why file cannot be a cache, empty when it can (it does not exist, or it is a regular file
     * of this user's): a symbolic link, no regular file, or another user's.
     */
    static QString refusal(const QString &file);

    /** How many verdicts the cache holds. */
    int size() const { return int(m_entries.size()); }

    /** The cache file. */
    QString fileName() const { return m_file; }

private:
    // The crash journal tells a plug-in's build by the same identity.
    friend class CrashJournal;

    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        bool operator==(const Identity &other) const;
    };
    // A place where the loader may find a library, and what was there (size -1: nothing).
    struct Library
    {
        QString path;
        Identity identity;
    };
    struct Seen
    {
        Identity identity;
        QVector<Library> libraries;
    };
    // What a host made of a verdict in one of its forms.
    struct Kept
    {
        QByteArray form;
        QByteArray bytes;
    };
    struct Entry
    {
        Identity identity;
        QVector<Library> libraries;
        ScanVerdict verdict;
        QVector<Kept> kept;
        bool fresh = false;   // remembered in this run
        bool current = false; // remembered or found unchanged in this run
    };
    static bool identify(const QString &file, Identity *identity);
    static QVector<Library> librariesOf(const QString &file);
    static bool unchanged(const QVector<Library> &libraries);

    QString m_file;
    QByteArray m_context;
    QHash<QString, Entry> m_entries;
    QHash<QString, Seen> m_seen;
    mutable bool m_changed = true; // the file differs from what load() read
};

} // namespace LumoPluginHost
