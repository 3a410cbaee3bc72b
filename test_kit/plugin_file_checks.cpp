// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/plugin_file_checks.h>

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcess>

namespace LumoPluginTestKit {

QStringList ExportedFunctions(const QString &file)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), file});
    if (!nm.waitForFinished() || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return QStringList();
    QStringList functions;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Global functions, weak ones and indirect ones included.
        if (fields.size() == 3 && QByteArray("TWi").contains(fields[1]))
            functions << QString::fromLatin1(fields[2]);
    }
    functions.sort();
    return functions;
}

QJsonObject MetaData(const QString &file)
{
    return QPluginLoader(file).metaData();
}

bool IsMapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFileInfo(file).canonicalFilePath().toUtf8());
}

namespace {

QByteArray readelf(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("readelf"), arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

} // namespace

QString HardeningProblem(const QString &file)
{
    const QByteArray segments = readelf({QStringLiteral("-l"), QStringLiteral("-W"), file});
    if (segments.isEmpty())
        return QStringLiteral("readelf cannot read it");
    if (!segments.contains("GNU_RELRO"))
        return QStringLiteral("no RELRO segment");
    bool stackSeen = false;
    for (const QByteArray &line : segments.split('\n')) {
        if (line.contains("GNU_STACK")) {
            stackSeen = true;
            if (line.contains(" RWE "))
                return QStringLiteral("an executable stack");
        }
    }
    if (!stackSeen)
        return QStringLiteral("no GNU_STACK segment (the stack may be executable)");
    const QByteArray dynamic = readelf({QStringLiteral("-d"), QStringLiteral("-W"), file});
    if (!dynamic.contains("(BIND_NOW)") && !dynamic.contains("Flags: NOW"))
        return QStringLiteral("not bound immediately (no BIND_NOW)");
    return QString();
}

} // namespace LumoPluginTestKit
