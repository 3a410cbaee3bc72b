// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "library_path_p.h"

#include <QtGlobal>

namespace LumoPluginHost {

// Splits and expands search lists as plain text, without looking at the disk; only expanded()
// drops repeats.
QStringList LibraryPath::environmentFolders()
{
    QStringList folders;
    const QString variable = qEnvironmentVariable("LD_LIBRARY_PATH");
    qsizetype start = 0;
    // Runs one step past the end so that the last folder is closed too: "/a:/b" yields "/a" at 2
    // and "/b" at 5.
    for (qsizetype at = 0; at <= variable.size(); ++at) {
        if (at < variable.size() && variable.at(at) != QLatin1Char(':') && variable.at(at) != QLatin1Char(';'))
            continue;
        if (at > start)
            folders << variable.mid(start, at - start);
        start = at + 1;
    }
    return folders;
}

QStringList LibraryPath::expanded(const QStringList &named, const QString &origin)
{
    QStringList folders;
    for (QString folder : named) {
        folder.replace(QLatin1String("${ORIGIN}"), origin).replace(QLatin1String("$ORIGIN"), origin);
        // Compared after expansion and as text: with origin "/p", "$ORIGIN/lib" and "/p/lib" count
        // once, but "/p/x/../lib" stays.
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

} // namespace LumoPluginHost
