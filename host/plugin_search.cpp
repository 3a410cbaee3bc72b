// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_search.h"

#include "host_options.h"
#include "text_report_writer.h"

#include <plugin_host/file_name_p.h>

#include <LumoPluginHost/plugin_discovery.h>
#include <LumoPluginHost/plugin_file.h>

#include <QFile>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

namespace LumoHost {

using LumoPluginHost::FileName;
using LumoPluginHost::Result;

namespace {

// The paths by their bytes: QCoreApplication::arguments() cannot give back a byte that is
// not UTF-8, so such a path is found again among the process's own arguments, in order.
QStringList byBytes(const QStringList &paths)
{
    // Without this file the paths are used as Qt decoded them.
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return paths;
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    QStringList exact;
    // Skips the program's own name.
    int from = 1;
    for (const QString &path : paths) {
        QString found = path;
        // Only a path with a replacement character is looked up; the others, and one that matches
        // no argument, stay as given.
        for (int at = from; path.contains(QChar::ReplacementCharacter) && at < arguments.size(); ++at) {
            if (QFile::decodeName(arguments.at(at)) == path) {
                found = FileName::decode(arguments.at(at));
                // Going on behind the match keeps lookalikes apart: two arguments that end in the
                // bytes FF and FE decode to the same text, and each path gets the bytes of its own
                // argument.
                from = at + 1;
                break;
            }
        }
        exact << found;
    }
    return exact;
}

// The files and folder problems in paths, or in the host's default folders; *searched
// names what was searched.
LumoPluginHost::FoundPlugins search(const QStringList &paths, QStringList *searched)
{
    if (!paths.isEmpty()) {
        *searched = byBytes(paths);
        return LumoPluginHost::PluginDiscovery::find(*searched);
    }
    *searched = LumoPluginHost::PluginDiscovery::searchFolders(HostOptions::ownPluginFolder(),
                                                               QStringLiteral(LUMO_PLUGIN_INSTALL_DIR));
    return LumoPluginHost::PluginDiscovery::find(*searched, true);
}

// search() into *found; false, after saying on standard error what was searched, when it
// found neither a file nor a folder problem.
bool searchSome(const QStringList &paths, LumoPluginHost::FoundPlugins *found)
{
    QStringList searched;
    *found = search(paths, &searched);
    if (!found->files.isEmpty() || !found->problems.isEmpty())
        return true;
    QStringList folders;
    for (const QString &folder : qAsConst(searched))
        folders << TextReportWriter::escapeFileName(folder);
    QTextStream(stderr) << LUMO_HOST_NAME ": no plug-in files in " << folders.join(QStringLiteral(", ")) << "\n";
    return false;
}

// Why file cannot be opened, or success. A readable file passes on its stat alone; of any
// other, PluginFile, which then reads nothing, says why.
Result accessOf(const QString &file)
{
    const QByteArray bytes = FileName::encode(file);
    struct stat status;
    if (::stat(bytes.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::access(bytes.constData(), R_OK) == 0)
        return Result();
    return LumoPluginHost::PluginFile(file).access();
}

} // namespace

QString PluginSearch::Found::withFileName(QString text) const
{
    if (!name.isEmpty() && name != file)
        text.replace(name, FileName::displayed(file));
    return text;
}

PluginSearch::Found PluginSearch::opened(const QString &file)
{
    Found found{file, QString(), accessOf(file)};
    if (!found.problem.isOk())
        return found;
    found.name = FileName::isQtNameable(file) ? file : m_standIns.nameFor(file);
    if (found.name.isEmpty())
        found.problem = Result::failure(LumoPluginHost::Reason::CannotLoad,
                                        QStringLiteral("cannot load: no name that Qt can open"));
    return found;
}

bool PluginSearch::find(const QStringList &paths)
{
    LumoPluginHost::FoundPlugins plugins;
    if (!searchSome(paths, &plugins))
        return false;
    for (const LumoPluginHost::FolderProblem &problem : qAsConst(plugins.problems))
        m_found.append({problem.folder, QString(), problem.problem});
    for (const QString &file : qAsConst(plugins.files))
        m_found.append(opened(file));
    return true;
}

} // namespace LumoHost
