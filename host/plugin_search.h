// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "stand_in_names.h"

#include <LumoPluginHost/result.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace LumoHost {

/**
 * The plug-in files that both commands work on, in the order of their reports: first each
 * folder that could not be searched, then each file found, with the name that Qt opens it
 * under or why it cannot be opened. The stand-in names (StandInNames) last as long as this.
 */
class PluginSearch final
{
public:
    /** One place among a command's reports: a folder that could not be searched, or a file. */
    struct Found
    {
        QString file; ///< as LumoPluginHost::FileName names it; for a folder problem, the folder
        QString name; ///< what Qt opens: file, or a stand-in for it; empty with a problem
        /**
         * Why there is nothing to open, or success: the folder could not be searched, the file
         * is missing, not a file or unreadable (as LumoPluginHost::PluginFile::access() says),
         * or no name can be made that Qt can open (Reason::CannotLoad).
         */
        LumoPluginHost::Result problem;

        /** text with the stand-in's name in it given back as the file's, as displayed. */
        QString withFileName(QString text) const;
    };

    /**
     * Finds the files in paths (each file, and the plug-in files of each folder), or, when
     * paths is empty, in the host's default folders, those missing skipped. Paths that Qt
     * read from the command line with U+FFFD for bytes that are not UTF-8 are taken by
     * their bytes, and every file is named as LumoPluginHost::FileName names it. False,
     * after saying on standard error what was searched, when it found neither a file nor
     * a folder that could not be searched.
     */
    bool find(const QStringList &paths);

    /** What find() found, in order. */
    const QVector<Found> &found() const { return m_found; }

private:
    Found opened(const QString &file);

    StandInNames m_standIns;
    QVector<Found> m_found;
};

} // namespace LumoHost
