// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QString>

namespace LumoHost {

class ReportOutput;

/**
 * Text kept out of the host's memory until it may be written: the plug-ins' part of the JSON
 * report, which comes after whether all of them were fine. It goes into an unnamed temporary
 * file in the temporary folder (nothing stays behind, however the host ends), or into memory
 * where no such file can be made or once the temporary folder is full.
 */
class SpilledText final
{
public:
    SpilledText();
    ~SpilledText();
    SpilledText(const SpilledText &) = delete;
    SpilledText &operator=(const SpilledText &) = delete;

    /** Keeps bytes after those kept before. */
    void append(const QByteArray &bytes);

    /**
     * Writes everything kept to out, in order; false, with why in error, when some of it
     * could not be kept or read back (and so was not written).
     */
    bool writeTo(ReportOutput &out, QString *error);

private:
    // Writes what waits into the file, or into memory once the temporary folder is full.
    void spill();
    // Moves what the file holds into memory, for a temporary folder that is full.
    bool readBack();

    int m_descriptor = -1;
    QByteArray m_memory;
    QByteArray m_waiting; // for the file, not yet written
    int m_error = 0;
};

} // namespace LumoHost
