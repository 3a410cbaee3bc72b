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

} // namespace LumoPluginTestKit
