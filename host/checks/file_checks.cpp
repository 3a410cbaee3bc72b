// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The file: what a host reads of it without running any of its code, and whether it loads.

#include "check_registry.h"
#include "check_steps.h"
#include "check_support.h"

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/plugin_loader.h>

#include <cstdlib>

#include <cxxabi.h>

namespace LumoHost {

namespace {

using LumoPluginHost::PluginFile;

const Check metadata{"file.metadata", 1, Check::Gate,
    "a plug-in of this host's Qt major version and no newer minor, its metadata readable without loading",
    [](const QString &file) {
    const PluginFile plugin(file);
    // The other major version's metadata, which this Qt cannot read, still names its Qt.
    const int version = plugin.qtVersion();
    // The version is tested before loadability() so that a file without readable metadata gets its
    // own message, and so that the passing text below has a version to print.
    if (!version)
        return CheckResult::fail(QStringLiteral("no Qt plug-in metadata readable without loading"));
    if (const LumoPluginHost::Result loadable = plugin.loadability(); !loadable)
        return CheckResult::fail(loadable.message());
    // The version is packed one byte a part, major above minor above patch: 0x050F02 gives 5 and
    // 15, printed as Qt 5.15.
    return CheckResult::pass(QStringLiteral("Qt %1.%2 plug-in metadata").arg(version >> 16).arg((version >> 8) & 0xff));
}};

const Check release{"file.release", 1, Check::Continue,
    "the metadata says a release build",
    [](const QString &file) {
    // A missing flag reads as false, so only metadata that says debug fails.
    return PluginFile(file).metaData().value("debug").toBool()
               ? CheckResult::fail(QStringLiteral("the metadata says debug build"))
               : CheckResult::pass(QStringLiteral("the metadata says release"));
}};

const Check iidAndKey{"file.iid-and-key", 1, Check::Continue,
    "an IID and exactly one key in the metadata",
    [](const QString &file) {
    const PluginFile plugin(file);
    const QString iid = plugin.metaData().value("IID").toString();
    if (iid.isEmpty())
        return CheckResult::fail(QStringLiteral("no IID"));
    // An empty key stands for no key as well as for several, hence the wording of the message.
    if (plugin.key().isEmpty())
        return CheckResult::fail(QStringLiteral("\"Keys\" is not a list of exactly one text"));
    return CheckResult::pass(QStringLiteral("IID %1, key %2").arg(iid, plugin.key()));
}};

// A C++ name as its author wrote it, cut where a template makes it long.
QString demangled(const QString &name)
{
    int status = 0;
    // Given no buffer, __cxa_demangle allocates the text with malloc, so it must be released with
    // free, which also accepts the null of a failed call.
    char *text = abi::__cxa_demangle(name.toLatin1().constData(), nullptr, nullptr, &status);
    // A name that is not a mangled C++ one, such as a plain C function's, gives a non-zero status
    // and is shown as it stands.
    QString readable = status == 0 && text ? QString::fromLatin1(text) : name;
    std::free(text);
    const int longest = 80;
    // The three dots count towards the limit: a name of 81 characters keeps its first 77 and ends
    // up 80 long.
    if (readable.size() > longest)
        readable = readable.left(longest - 3) + QStringLiteral("...");
    return readable;
}

const Check exports{"file.exports", 1, Check::Continue,
    "exactly Qt's two entry points exported",
    [](const QString &file) {
    const QStringList functions = PluginFile(file).exportedFunctions();
    const QStringList entryPoints = PluginFile::entryPoints();
    // List equality compares order too, so a pass needs both calls to give the names in the same
    // order.
    if (functions == entryPoints)
        return CheckResult::pass(QStringLiteral("exports %1").arg(functions.join(QStringLiteral(", "))));
    QStringList others;
    for (const QString &function : functions) {
        if (!entryPoints.contains(function))
            others << function;
    }
    QStringList missing;
    for (const QString &entryPoint : entryPoints) {
        if (!functions.contains(entryPoint))
            missing << entryPoint;
    }
    // A few names say what leaked; a real plug-in can leak thousands.
    const int shown = 3;
    QStringList named;
    // mid() gives the whole list when it holds fewer names than asked for, and only the names
    // shown are demangled.
    for (const QString &other : others.mid(0, shown))
        named << demangled(other);
    QString problem;
    // Both entry points and five more functions read "exports 7 functions, not just Qt's two entry
    // points: 5 others, such as" and three names. The last two texts go into one arg() call, so
    // that a percent sign in a name is not taken for a placeholder.
    if (!others.isEmpty())
        problem = QStringLiteral("exports %1 functions, not just Qt's two entry points: %2 %3%4")
                      .arg(functions.size())
                      .arg(others.size())
                      .arg(others.size() == 1 ? QStringLiteral("other") : QStringLiteral("others"),
                           (others.size() > shown ? QStringLiteral(", such as ") : QStringLiteral(", "))
                               + named.join(QStringLiteral(", ")));
    // The wording depends on whether the sentence has already begun: a lone missing entry point
    // reads "does not export ...", while after leaked functions it is appended as "; it lacks
    // ...".
    if (!missing.isEmpty())
        problem += (problem.isEmpty() ? QStringLiteral("does not export ") : QStringLiteral("; it lacks "))
                   + missing.join(QStringLiteral(" and "));
    return CheckResult::fail(problem);
}};

// From the program headers and the dynamic section's flags, never from text such as a soname.
const Check hardening{"file.hardening", 1, Check::Continue,
    "RELRO, immediate binding, no executable stack",
    [](const QString &file) {
    const QString problem = PluginFile(file).hardeningProblem();
    return problem.isEmpty() ? CheckResult::pass(QStringLiteral("RELRO, immediate binding, no executable stack"))
                             : CheckResult::fail(problem);
}};

const Check symbols{"file.symbols", 1, Check::Continue,
    "every symbol resolved at load",
    [](const QString &file) {
    // Unlike the checks above, which ask PluginFile, this one loads the file's code. It stops
    // short of making the plug-in object, so a failure here is one of loading.
    LumoPluginHost::PluginLoader loader(file);
    const QString problem = loadCode(loader);
    return problem.isEmpty() ? CheckResult::pass(QStringLiteral("every symbol resolves at load"))
                             : CheckResult::fail(problem);
}};

} // namespace

const QVector<const Check *> &fileChecks()
{
    // The table's order is the order of running, so metadata comes first: as a gate it can spare
    // the others a file that cannot be loaded anyway. The pointers stay valid because the checks
    // are constants of this file.
    static const QVector<const Check *> checks{&metadata, &release, &iidAndKey, &exports, &hardening, &symbols};
    return checks;
}

} // namespace LumoHost
