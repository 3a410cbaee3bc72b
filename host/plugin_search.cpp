// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_search.h"

#include "host_options.h"
#include "text_report_writer.h"

#include <plugin_host/file_name_p.h>

#include <QFile>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

namespace LumoHost {

using LumoPluginHost::FileName;

namespace {

// The paths by their bytes: QCoreApplication::arguments() cannot give back a byte that is
// not UTF-8, so such a path is found again among the process's own arguments, in order.
QStringList byBytes(const QStringList &paths)
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return paths;
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    QStringList exact;
    int from = 1;
    for (const QString &path : paths) {
        QString found = path;
        for (int at = from; path.contains(QChar::ReplacementCharacter) && at < arguments.size(); ++at) {
            if (QFile::decodeName(arguments.at(at)) == path) {
                found = FileName::decode(arguments.at(at));
                from = at + 1;
                break;
            }
        }
        exact << found;
    }
    return exact;
}

} // namespace

LumoPluginHost::FoundPlugins PluginSearch::find(const QStringList &paths, QStringList *searched)
{
    if (!paths.isEmpty()) {
        *searched = byBytes(paths);
        return LumoPluginHost::PluginDiscovery::find(*searched);
    }
    *searched = LumoPluginHost::PluginDiscovery::searchFolders(HostOptions::ownPluginFolder(),
                                                               QStringLiteral(LUMO_PLUGIN_INSTALL_DIR));
    return LumoPluginHost::PluginDiscovery::find(*searched, true);
}

bool PluginSearch::findSome(const QStringList &paths, LumoPluginHost::FoundPlugins *found)
{
    QStringList searched;
    *found = find(paths, &searched);
    if (!found->files.isEmpty() || !found->problems.isEmpty())
        return true;
    QStringList folders;
    for (const QString &folder : qAsConst(searched))
        folders << TextReportWriter::escapeFileName(folder);
    QTextStream(stderr) << LUMO_HOST_NAME ": no plug-in files in " << folders.join(QStringLiteral(", ")) << "\n";
    return false;
}

} // namespace LumoHost
