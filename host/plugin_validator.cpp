// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_validator.h"

#include "child_process.h"

#include <LumoPluginTestKit/host_sequence.h>
#include <LumoPluginTestKit/loaded_plugin_file.h>
#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLibrary>
#include <QPointer>
#include <QProcess>
#include <QTranslator>

#include <cstring>
#include <functional>
#include <memory>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator, which the C library's statistics do not see.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <signal.h>

namespace LumoHost {

namespace {

using LumoPluginAPI::IAbstractResourceManager;
using LumoPluginAPI::IClientUIPluginAPI;
using namespace LumoPluginTestKit;

// A check's verdict: empty when it passed, else why not.
using Verdict = QString;
using CheckFunction = std::function<Verdict(const QString &file, QString *found)>;

struct Check
{
    const char *name;
    int level;
    CheckFunction run;
};

using InstanceFunction = QObject *(*)();

// A fresh plug-in object of the loaded file: the host's own, through qt_plugin_instance.
QString sequenceProblem(const HostSequenceResult &result, int managers)
{
    if (result.uiBeforeCreateUI)
        return QStringLiteral("GetUI gave a UI object before CreateUI");
    if (result.managersTaken != managers)
        return QStringLiteral("AddResourceManager took %1 of %2 distinct managers").arg(result.managersTaken).arg(managers);
    if (!result.uiBuilt)
        return QStringLiteral("GetUI gave no UI object after CreateUI");
    if (!result.widgetBuilt)
        return QStringLiteral("GetWidget gave no widget");
    if (!result.widgetStable)
        return QStringLiteral("a second GetWidget gave another widget");
    if (!result.foundByName)
        return QStringLiteral("FindWidget by the widget's own name did not find it");
    if (!result.entryStable)
        return QStringLiteral("a descriptor value changed from one read to the next");
    if (!result.releasedRefusesManagers)
        return QStringLiteral("AddResourceManager after Release took a manager");
    return QString();
}

// Runs the host's sequence on a fresh plug-in object of file; a problem, or empty.
QString freshSequence(const QString &file, HostSequenceResult *out = nullptr)
{
    LoadedPluginFile plugin(file);
    if (!plugin.api())
        return QStringLiteral("no client-UI plug-in object: %1").arg(plugin.errorString());
    RecordingManager settings("settings", "HostSettings");
    RecordingTarnManager main("main");
    RecordingDeviceFunctionManager device("device");
    const HostSequenceResult result = RunHostSequence(plugin.api(), {&settings, &main, &device});
    if (out)
        *out = result;
    return sequenceProblem(result, 3);
}

// The heap in use, from the allocator that this build runs on.
// Loads file as a host does: a plug-in of this Qt, every symbol resolved at load.
QString loadAsHost(const QString &file, QLibrary &library)
{
    const int version = MetaData(file).value("version").toInt();
    if ((version >> 16) != QT_VERSION_MAJOR || version > QT_VERSION)
        return QStringLiteral("not a plug-in of this host's Qt");
    library.setFileName(file);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return library.load() ? QString() : QStringLiteral("does not load: %1").arg(library.errorString());
}

std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // blocks taken with mmap too
#endif
}

const QVector<Check> &checks()
{
    static const QVector<Check> all = {
        {"file.metadata", 1,
         [](const QString &file, QString *found) -> Verdict {
             const QJsonObject metaData = MetaData(file);
             // The other major version's metadata, which this Qt cannot read, still names its Qt.
             const int version = metaData.isEmpty() ? MetaDataQtVersion(file) : metaData.value("version").toInt();
             if (!version)
                 return QStringLiteral("no Qt plug-in metadata readable without loading");
             *found = QStringLiteral("Qt %1.%2 plug-in metadata").arg(version >> 16).arg((version >> 8) & 0xff);
             if ((version >> 16) != QT_VERSION_MAJOR || version > QT_VERSION)
                 return QStringLiteral("built for Qt %1.%2, not for this host's Qt %3")
                     .arg(version >> 16).arg((version >> 8) & 0xff).arg(QT_VERSION_MAJOR);
             return Verdict();
         }},
        {"file.release", 1,
         [](const QString &file, QString *found) -> Verdict {
             *found = QStringLiteral("the metadata says release");
             return MetaData(file).value("debug").toBool() ? QStringLiteral("the metadata says debug build") : Verdict();
         }},
        {"file.iid-and-key", 1,
         [](const QString &file, QString *found) -> Verdict {
             const QJsonObject metaData = MetaData(file);
             const QJsonArray keys = metaData.value("MetaData").toObject().value("Keys").toArray();
             if (metaData.value("IID").toString().isEmpty())
                 return QStringLiteral("no IID");
             if (keys.size() != 1 || keys.first().toString().isEmpty())
                 return QStringLiteral("\"Keys\" is not a list of exactly one text");
             *found = QStringLiteral("IID %1, key %2").arg(metaData.value("IID").toString(), keys.first().toString());
             return Verdict();
         }},
        {"file.exports", 1,
         [](const QString &file, QString *found) -> Verdict {
             const QStringList exported = ExportedFunctions(file);
             *found = QStringLiteral("exports %1").arg(exported.join(QStringLiteral(", ")));
             return exported == PluginEntryPoints()
                        ? Verdict()
                        : QStringLiteral("exports %1, not just Qt's two entry points").arg(exported.join(QStringLiteral(", ")));
         }},
        {"file.hardening", 1,
         [](const QString &file, QString *found) -> Verdict {
             *found = QStringLiteral("RELRO, immediate binding, no executable stack");
             return HardeningProblem(file);
         }},
        {"file.symbols", 1,
         [](const QString &file, QString *found) -> Verdict {
             QLibrary library(file);
             library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
             *found = QStringLiteral("every symbol resolves at load");
             return library.load() ? Verdict() : QStringLiteral("does not load: %1").arg(library.errorString());
         }},
        {"object.converts", 1,
         [](const QString &file, QString *found) -> Verdict {
             LoadedPluginFile plugin(file);
             *found = QStringLiteral("the root object converts by " LUMO_CLIENT_UI_PLUGIN_IID);
             if (!plugin.root())
                 return QStringLiteral("no root object: %1").arg(plugin.errorString());
             return plugin.api() ? Verdict() : QStringLiteral("the root object does not convert by " LUMO_CLIENT_UI_PLUGIN_IID);
         }},
        {"object.instance", 1,
         [](const QString &file, QString *found) -> Verdict {
             QLibrary library;
             if (const QString problem = loadAsHost(file, library); !problem.isEmpty())
                 return problem;
             auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
             if (!instance)
                 return QStringLiteral("no qt_plugin_instance");
             QPointer<QObject> first = instance();
             if (!first || instance() != first)
                 return QStringLiteral("qt_plugin_instance gave another object on its second call");
             RecordingManager manager("m", "Manager");
             auto *api = qobject_cast<IClientUIPluginAPI *>(first.data());
             if (!api)
                 return QStringLiteral("the object is no client-UI plug-in");
             api->AddResourceManager(&manager);
             api->Release();
             delete first.data();
             QObject *fresh = instance();
             auto *freshApi = qobject_cast<IClientUIPluginAPI *>(fresh);
             if (!freshApi)
                 return QStringLiteral("no object after the first one was deleted");
             const bool empty = freshApi->AddResourceManager(&manager);
             freshApi->Release();
             delete fresh;
             *found = QStringLiteral("one object until deleted, a fresh one after");
             return empty ? Verdict() : QStringLiteral("the object made after a deletion still held the old one's managers");
         }},
        {"object.stable-answers", 1,
         [](const QString &file, QString *found) -> Verdict {
             LoadedPluginFile plugin(file);
             IClientUIPluginAPI *api = plugin.api();
             if (!api)
                 return QStringLiteral("no client-UI plug-in object");
             const std::string name = api->GetPluginName();
             const std::string right = api->GetRightName();
             const bool a = api->HostHookA(), b = api->HostHookB();
             api->HostHookC();
             *found = QStringLiteral("name %1, right %2").arg(QString::fromStdString(name), QString::fromStdString(right));
             if (name.empty())
                 return QStringLiteral("GetPluginName gave an empty name");
             if (api->GetPluginName() != name || api->GetRightName() != right || api->HostHookA() != a
                 || api->HostHookB() != b)
                 return QStringLiteral("the plug-in's answers changed from one call to the next");
             return Verdict();
         }},
        {"lifecycle.sequence", 1,
         [](const QString &file, QString *found) -> Verdict {
             HostSequenceResult result;
             const QString problem = freshSequence(file, &result);
             *found = QStringLiteral("entry %1").arg(QString::fromStdString(result.entry.widgetName));
             return problem;
         }},
        {"lifecycle.twice", 1,
         [](const QString &file, QString *found) -> Verdict {
             *found = QStringLiteral("the whole sequence twice over, a fresh object each time");
             const QString first = freshSequence(file);
             return first.isEmpty() ? freshSequence(file) : first;
         }},
        {"lifecycle.find-widget-names", 1,
         [](const QString &file, QString *found) -> Verdict {
             LoadedPluginFile plugin(file);
             IClientUIPluginAPI *api = plugin.api();
             if (!api)
                 return QStringLiteral("no client-UI plug-in object");
             api->CreateUI();
             LumoPluginAPI::IAbstractUI *ui = api->GetUI();
             if (!ui || !ui->GetWidget())
                 return QStringLiteral("no UI object or widget");
             const std::string name = ui->GetWidget()->GetWidgetName();
             *found = QStringLiteral("FindWidget refuses other names");
             for (const std::string &other : {name + " ", std::string(), name + "x"}) {
                 if (ui->FindWidget(other))
                     return QStringLiteral("FindWidget(\"%1\") found a widget").arg(QString::fromStdString(other));
             }
             return Verdict();
         }},
        {"hostile.throwing-managers", 2,
         [](const QString &file, QString *found) -> Verdict {
             *found = QStringLiteral("a GetName and a getter that throw reach the host, and Release still works");
             for (int variant = 0; variant < 2; ++variant) {
                 LoadedPluginFile plugin(file);
                 if (!plugin.api())
                     return QStringLiteral("no client-UI plug-in object");
                 RecordingTarnManager main("main");
                 if (variant == 0)
                     main.throwOnName = true;
                 else
                     main.throwAt = 2;
                 try {
                     plugin.api()->AddResourceManager(&main);
                     plugin.api()->CreateUI();
                     if (LumoPluginAPI::IAbstractUI *ui = plugin.api()->GetUI())
                         ui->GetWidget();
                 } catch (const HostError &) {
                 }
                 plugin.api()->Release();
             }
             return Verdict();
         }},
        {"hostile.odd-managers", 2,
         [](const QString &file, QString *found) -> Verdict {
             LoadedPluginFile plugin(file);
             if (!plugin.api())
                 return QStringLiteral("no client-UI plug-in object");
             RecordingManager impostor("impostor", "TarnPluginManager");
             RecordingManager deviceImpostor("device impostor", "DeviceFunction");
             RecordingTarnManager main("main");
             plugin.api()->AddResourceManager(nullptr);
             plugin.api()->AddResourceManager(&impostor);
             plugin.api()->AddResourceManager(&deviceImpostor);
             plugin.api()->AddResourceManager(&main);
             const bool repeatedTaken = plugin.api()->AddResourceManager(&main);
             plugin.api()->CreateUI();
             if (LumoPluginAPI::IAbstractUI *ui = plugin.api()->GetUI())
                 ui->GetWidget();
             plugin.api()->Release();
             *found = QStringLiteral("null, impostors and a repeated manager handled");
             return repeatedTaken ? QStringLiteral("AddResourceManager took the same manager twice") : Verdict();
         }},
        {"hostile.callbacks", 2,
         [](const QString &file, QString *found) -> Verdict {
             *found = QStringLiteral("host objects that call back during the fill");
             for (int variant = 0; variant < 3; ++variant) {
                 LoadedPluginFile plugin(file);
                 IClientUIPluginAPI *api = plugin.api();
                 if (!api)
                     return QStringLiteral("no client-UI plug-in object");
                 RecordingManager earlier("earlier", "Earlier");
                 RecordingTarnManager main("main");
                 RecordingManager extra("extra", "Extra");
                 api->AddResourceManager(&earlier);
                 api->AddResourceManager(&main);
                 api->CreateUI();
                 LumoPluginAPI::IAbstractUI *ui = api->GetUI();
                 if (!ui)
                     return QStringLiteral("no UI object");
                 bool released = false;
                 int callsAfterRelease = 0;
                 if (variant == 0)
                     earlier.onGetName = [&] { api->AddResourceManager(&extra); };
                 else if (variant == 1)
                     main.onGetter = [&](int) { ui->GetWidget(); };
                 else
                     earlier.onGetName = [&] {
                         if (released)
                             ++callsAfterRelease;
                         api->Release();
                         released = true;
                     };
                 ui->GetWidget();
                 if (variant == 2 && callsAfterRelease > 0)
                     return QStringLiteral("the plug-in called the host's managers after Release");
                 if (variant != 2)
                     api->Release();
             }
             return Verdict();
         }},
        {"resources.reload", 3,
         [](const QString &file, QString *found) -> Verdict {
             std::size_t afterWarmUp = 0;
             const int cycles = 40;
             for (int cycle = 0; cycle < cycles; ++cycle) {
                 {
                     LoadedPluginFile plugin(file);
                     if (!plugin.api())
                         return QStringLiteral("no client-UI plug-in object");
                     RecordingTarnManager main("main");
                     RunHostSequence(plugin.api(), {&main});
                     if (!plugin.unload())
                         return QStringLiteral("Qt did not unload it");
                 }
                 if (IsMapped(file))
                     return QStringLiteral("still mapped after unload (cycle %1)").arg(cycle);
                 if (cycle == 9)
                     afterWarmUp = heapInUse();
             }
             const qint64 growth = qint64(heapInUse()) - qint64(afterWarmUp);
             *found = QStringLiteral("%1 real reload cycles, heap grew %2 bytes after the first 10").arg(cycles).arg(growth);
             return growth < 32 * 1024 ? Verdict() : QStringLiteral("the heap grew by %1 bytes over 30 reload cycles").arg(growth);
         }},
        {"resources.sequence-heap", 3,
         [](const QString &file, QString *found) -> Verdict {
             QLibrary library;
             if (const QString problem = loadAsHost(file, library); !problem.isEmpty())
                 return problem;
             auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
             if (!instance)
                 return QStringLiteral("no qt_plugin_instance");
             std::size_t afterWarmUp = 0;
             RecordingTarnManager main("main");
             main.recording = false;
             for (int round = 0; round < 60; ++round) {
                 QObject *root = instance();
                 auto *api = qobject_cast<IClientUIPluginAPI *>(root);
                 if (!api)
                     return QStringLiteral("no client-UI plug-in object");
                 RunHostSequence(api, {&main});
                 delete root;
                 if (round == 9)
                     afterWarmUp = heapInUse();
             }
             const qint64 growth = qint64(heapInUse()) - qint64(afterWarmUp);
             *found = QStringLiteral("heap grew %1 bytes over 50 sequences").arg(growth);
             // A little growth is what services of the host may keep (notifications, say).
             return growth < 32 * 1024 ? Verdict() : QStringLiteral("the heap grew by %1 bytes over 50 host sequences").arg(growth);
         }},
        {"translations.shipped", 3,
         [](const QString &file, QString *found) -> Verdict {
             const QString key = MetaData(file).value("MetaData").toObject().value("Keys").toArray().first().toString();
             const QDir dir(QFileInfo(file).absolutePath() + QStringLiteral("/translations"));
             const QStringList shipped = dir.entryList({key + QStringLiteral("_*.qm")}, QDir::Files);
             if (key.isEmpty() || shipped.isEmpty()) {
                 *found = QStringLiteral("ships no translations");
                 return Verdict();
             }
             HostSequenceResult source;
             const QString problem = freshSequence(file, &source);
             if (!problem.isEmpty())
                 return problem;
             for (const QString &qm : shipped) {
                 QTranslator translator;
                 if (!translator.load(dir.filePath(qm)))
                     return QStringLiteral("%1 does not load").arg(qm);
                 QCoreApplication::installTranslator(&translator);
                 HostSequenceResult translated;
                 freshSequence(file, &translated);
                 QCoreApplication::removeTranslator(&translator);
                 if (translated.entry.title == source.entry.title && translated.entry.description == source.entry.description)
                     return QStringLiteral("%1 changes neither the title nor the description").arg(qm);
             }
             *found = QStringLiteral("%1 change the entry's texts").arg(shipped.join(QStringLiteral(", ")));
             return Verdict();
         }},
    };
    return all;
}

} // namespace

QJsonObject CheckResult::toJson() const
{
    return QJsonObject{{"name", name}, {"level", level}, {"passed", passed}, {"reason", reason}};
}

PluginValidator::PluginValidator(QString program, int timeoutMs)
    : m_program(std::move(program))
    , m_timeoutMs(timeoutMs)
{
}

CheckResult PluginValidator::runCheck(const QString &name, const QString &file)
{
    CheckResult result;
    result.name = name;
    for (const Check &check : checks()) {
        if (name != QLatin1String(check.name))
            continue;
        result.level = check.level;
        QString found;
        try {
            const Verdict verdict = check.run(QFileInfo(file).absoluteFilePath(), &found);
            result.passed = verdict.isEmpty();
            result.reason = result.passed ? found : verdict;
        } catch (const std::exception &error) {
            result.reason = QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            result.reason = QStringLiteral("the plug-in threw an exception");
        }
        return result;
    }
    result.reason = QStringLiteral("no such check");
    return result;
}

QByteArray PluginValidator::resultLine(const CheckResult &result)
{
    return QByteArray("result ") + (result.passed ? "PASS " : "FAIL ")
           + result.reason.simplified().toUtf8().toBase64() + '\n';
}

CheckResult PluginValidator::runIsolated(const QString &name, int level, const QString &file) const
{
    CheckResult result;
    result.name = name;
    result.level = level;
    ChildProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(m_program, {QStringLiteral("--validate-check"), name, file});
    if (!child.waitForStarted()) {
        result.reason = QStringLiteral("cannot start the checking process: %1").arg(child.errorString());
        return result;
    }
    if (!child.runToEnd(m_timeoutMs)) {
        result.reason = QStringLiteral("timed out after %1 s").arg(m_timeoutMs / 1000.0);
        return result;
    }
    if (child.exitStatus() == QProcess::CrashExit) {
        result.reason = QStringLiteral("crashed with %1").arg(ChildProcess::signalName(child.exitCode()));
        return result;
    }
    // Exactly one well-formed line, the result; anything else the plug-in spoilt.
    const QByteArray output = child.readAllStandardOutput().trimmed();
    const QByteArray signature = child.token() + ' ';
    const QList<QByteArray> fields =
        output.startsWith(signature) ? output.mid(signature.size()).split(' ') : QList<QByteArray>();
    if (child.exitCode() != 0 || fields.size() < 2 || fields.size() > 3 || fields[0] != "result"
        || (fields[1] != "PASS" && fields[1] != "FAIL")) {
        result.reason = child.exitCode() != 0 ? QStringLiteral("the plug-in ended the process with exit code %1").arg(child.exitCode())
                                              : QStringLiteral("the checking process gave no readable result");
        return result;
    }
    result.passed = fields[1] == "PASS";
    result.reason = fields.size() == 3 ? QString::fromUtf8(QByteArray::fromBase64(fields[2])) : QString();
    return result;
}

QVector<CheckResult> PluginValidator::validate(const QString &file, int level) const
{
    QVector<CheckResult> results;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Once the file is no plug-in of this host, or its object cannot be made, or a check
    // hung, the checks after it are not run: they could only fail the same way, slowly.
    QString stopped;
    for (const Check &check : checks()) {
        if (check.level > level)
            continue;
        if (!stopped.isEmpty()) {
            CheckResult skipped;
            skipped.name = QString::fromLatin1(check.name);
            skipped.level = check.level;
            skipped.reason = stopped;
            results << skipped;
            continue;
        }
        results << runIsolated(QString::fromLatin1(check.name), check.level, absolute);
        const CheckResult &last = results.last();
        const bool gate = last.name == QLatin1String("file.metadata") || last.name == QLatin1String("object.converts");
        if (!last.passed && (gate || last.reason.startsWith(QLatin1String("timed out"))))
            stopped = QStringLiteral("not run: %1 failed").arg(last.name);
    }
    return results;
}

} // namespace LumoHost
