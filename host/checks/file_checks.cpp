// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The file: what a host reads of it without running any of its code, and whether it loads.

#include "check_registry.h"
#include "gui_library_hint.h"

#include <LumoPluginHost/plugin_file.h>

#include <QLibrary>

namespace LumoHost {

namespace {

using LumoPluginHost::PluginFile;

// The five checks before symbols read the file through PluginFile, and symbols alone loads the
// library into this process. Each takes just the path and builds its own reader, so none relies on
// what another found. This one stops at its first problem: no version at all, then whatever
// loadability objects to, whose message becomes the failure text.
const Check metadata{"file.metadata", 1, Check::Gate, [](const QString &file) {
    const PluginFile plugin(file);
    // The other major version's metadata, which this Qt cannot read, still names its Qt.
    const int version = plugin.qtVersion();
    if (!version)
        return CheckResult::fail(QStringLiteral("no Qt plug-in metadata readable without loading"));
    if (const LumoPluginHost::Result loadable = plugin.loadability(); !loadable)
        return CheckResult::fail(loadable.message());
    // The major number sits above bit 16 and the minor in the byte below it: 0x060502 gives 6 and
    // 5, so the text says "Qt 6.5" and the patch byte is dropped.
    return CheckResult::pass(QStringLiteral("Qt %1.%2 plug-in metadata").arg(version >> 16).arg((version >> 8) & 0xff));
}};

const Check release{"file.release", 1, Check::Continue, [](const QString &file) {
    // A missing "debug" entry converts to false and so counts as release.
    return PluginFile(file).metaData().value("debug").toBool()
               ? CheckResult::fail(QStringLiteral("the metadata says debug build"))
               : CheckResult::pass(QStringLiteral("the metadata says release"));
}};

const Check iidAndKey{"file.iid-and-key", 1, Check::Continue, [](const QString &file) {
    const PluginFile plugin(file);
    const QString iid = plugin.metaData().value("IID").toString();
    if (iid.isEmpty())
        return CheckResult::fail(QStringLiteral("no IID"));
    if (plugin.key().isEmpty())
        return CheckResult::fail(QStringLiteral("\"Keys\" is not a list of exactly one text"));
    return CheckResult::pass(QStringLiteral("IID %1, key %2").arg(iid, plugin.key()));
}};

const Check exports{"file.exports", 1, Check::Continue, [](const QString &file) {
    const QStringList functions = PluginFile(file).exportedFunctions();
    const QString exported = functions.join(QStringLiteral(", "));
    // List equality goes by position, so an additional name, a missing one or another order fails.
    return functions == PluginFile::entryPoints()
               ? CheckResult::pass(QStringLiteral("exports %1").arg(exported))
               : CheckResult::fail(QStringLiteral("exports %1, not just Qt's two entry points").arg(exported));
}};

// From the program headers and the dynamic section's flags, never from text such as a soname.
const Check hardening{"file.hardening", 1, Check::Continue, [](const QString &file) {
    // An empty text means success; any other text is the failure message itself.
    const QString problem = PluginFile(file).hardeningProblem();
    return problem.isEmpty() ? CheckResult::pass(QStringLiteral("RELRO, immediate binding, no executable stack"))
                             : CheckResult::fail(problem);
}};

const Check symbols{"file.symbols", 1, Check::Continue, [](const QString &file) {
    QLibrary library(file);
    // Binds every symbol during load(). With lazy binding, a missing function could stay unnoticed
    // until its first call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // QLibrary's destructor does not unload, so a library that loaded stays mapped after the check
    // returns.
    return library.load() ? CheckResult::pass(QStringLiteral("every symbol resolves at load"))
                          : CheckResult::fail(
                                QStringLiteral("does not load: %1").arg(GuiLibraryHint::addTo(library.errorString())));
}};

} // namespace

const QVector<const Check *> &fileChecks()
{
    static const QVector<const Check *> checks{&metadata, &release, &iidAndKey, &exports, &hardening, &symbols};
    return checks;
}

} // namespace LumoHost
