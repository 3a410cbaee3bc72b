// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin_inspector.h"

#include "logging.h"

#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginTestKit/recording_device_function_manager.h>
#include <LumoPluginTestKit/recording_manager.h>
#include <LumoPluginTestKit/recording_tarn_manager.h>

#include <LumoPluginContract/plugin_api.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLibrary>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTranslator>

#include <exception>
#include <memory>
#include <vector>

namespace LumoHost {

namespace {

QString versionText(int version)
{
    return QStringLiteral("%1.%2.%3").arg(version >> 16).arg((version >> 8) & 0xff).arg(version & 0xff);
}

// Why a plug-in of another Qt is refused. Its metadata names only the major and minor
// version it was built on; a plug-in of the other major version has a host of its own.
QString otherQtMessage(int majorVersion, int minorVersion)
{
    QString message = minorVersion < 0
        ? QStringLiteral("built for Qt %1, but this host runs Qt %2").arg(majorVersion)
        : QStringLiteral("built for Qt %1.%2, but this host runs Qt %3").arg(majorVersion).arg(minorVersion);
    message = message.arg(QString::fromLatin1(qVersion()));
    if (majorVersion != QT_VERSION_MAJOR && (majorVersion == 5 || majorVersion == 6))
        message += QStringLiteral("; load it with lumo-host%1").arg(majorVersion == 5 ? QString() : QStringLiteral("6"));
    return message;
}

QString describeVariant(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("invalid");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// A text of the plug-in's, copied: a QString made from a literal points into the
// plug-in's file, which the host may unload.
QString own(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

// Reads the entry and everything else the plug-in object answers. Marks report failed
// when the plug-in gives no UI object or widget.
void drive(LumoPluginAPI::IClientUIPluginAPI *api, const PluginInspector &inspector, PluginReport &report)
{
    // The host's managers: the SDK's recording ones, which count what the plug-in asks.
    LumoPluginTestKit::RecordingTarnManager mainManager("main");
    LumoPluginTestKit::RecordingDeviceFunctionManager deviceFunctions("device");
    LumoPluginTestKit::RecordingManager settings("settings", "HostSettings");
    const std::vector<LumoPluginAPI::IAbstractResourceManager *> managers{&settings, &mainManager,
                                                                         &deviceFunctions};

    report.converted = true;
    inspector.step("GetPluginName");
    report.pluginName = QString::fromStdString(api->GetPluginName());
    inspector.step("GetRightName");
    report.rightName = QString::fromStdString(api->GetRightName());
    inspector.step("AddResourceManager");
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers)
        report.managersTaken += api->AddResourceManager(manager) ? 1 : 0;

    inspector.step("CreateUI");
    api->CreateUI();
    inspector.step("GetUI");
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    if (!ui) {
        inspector.step("Release");
        api->Release();
        report.fail(Reason::NoUi, QStringLiteral("the plug-in built no UI object"));
        return;
    }
    inspector.step("GetWidget");
    LumoPluginAPI::IAbstractWidget *widget = ui->GetWidget();
    report.mainManagerGetterCalls = int(mainManager.getterCalls.size());
    if (!widget) {
        inspector.step("Release");
        api->Release();
        report.fail(Reason::NoWidget, QStringLiteral("the plug-in's UI object has no widget"));
        return;
    }

    report.hasEntry = true;
    inspector.step("GetWidgetName");
    report.widgetName = QString::fromStdString(widget->GetWidgetName());
    inspector.step("GetView");
    report.hasView = widget->GetView() != nullptr;
    inspector.step("GetTitle");
    report.title = own(widget->GetTitle());
    inspector.step("GetIcon");
    report.hasIcon = !widget->GetIcon().isNull();
    inspector.step("GetDescription");
    report.description = own(widget->GetDescription());
    inspector.step("GetImagePath1");
    report.imagePath1 = own(widget->GetImagePath1());
    inspector.step("GetImagePath2");
    report.imagePath2 = own(widget->GetImagePath2());
    inspector.step("GetAuxText1");
    report.auxText1 = own(widget->GetAuxText1());
    inspector.step("GetAuxIcon1");
    report.hasAuxIcon1 = !widget->GetAuxIcon1().isNull();
    inspector.step("GetAuxText2");
    report.auxText2 = own(widget->GetAuxText2());
    inspector.step("GetAuxIcon2");
    report.hasAuxIcon2 = !widget->GetAuxIcon2().isNull();
    inspector.step("GetAuxData");
    report.auxData = own(describeVariant(widget->GetAuxData()));
    inspector.step("GetAuxFlag");
    report.auxFlag = widget->GetAuxFlag();
    report.resolvedImage1 = inspector.resolveSkinPath(report.imagePath1);
    report.resolvedImage2 = inspector.resolveSkinPath(report.imagePath2);

    // The managers must outlive everything the plug-in keeps of them.
    inspector.step("Release");
    api->Release();
    report.ok = true;
}

// Why a library did not load, from the loader's message: a missing symbol is named.
void failToLoad(PluginReport &report, const QString &loaderError)
{
    static const QRegularExpression undefined(QStringLiteral("undefined symbol: ([A-Za-z0-9_.$@]+)"));
    const QRegularExpressionMatch match = undefined.match(loaderError);
    if (match.hasMatch())
        report.fail(Reason::UnresolvedSymbol,
                    QStringLiteral("unresolved symbol %1: %2").arg(match.captured(1), loaderError));
    else
        report.fail(Reason::CannotLoad, QStringLiteral("cannot load: %1").arg(loaderError));
}

} // namespace

PluginInspector::PluginInspector(QString skinRoot, QString locale, StepObserver onStep)
    : m_skinRoot(std::move(skinRoot))
    , m_locale(std::move(locale))
    , m_onStep(std::move(onStep))
{
}

void PluginInspector::step(const char *name) const
{
    qCDebug(lcHost, "step %s", name);
    if (m_onStep)
        m_onStep(name);
}

QString PluginInspector::resolveSkinPath(const QString &path) const
{
    // Plug-ins name skin files relative to the skin root; nothing outside it is read.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || m_skinRoot.isEmpty())
        return QString();
    // "/" as the root is a folder like any other: compare against it with one slash.
    auto asFolder = [](const QString &folder) {
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    };
    const QString root = QDir::cleanPath(QFileInfo(m_skinRoot).absoluteFilePath());
    const QString candidate = QDir::cleanPath(asFolder(root) + path);
    if (!candidate.startsWith(asFolder(root)))
        return QString();
    const QFileInfo file(candidate);
    if (!file.isFile())
        return QString();
    // A link inside the skin may not lead out of it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!file.canonicalFilePath().startsWith(asFolder(canonicalRoot)))
        return QString();
    return candidate;
}

PluginReport PluginInspector::inspect(const QString &file) const
{
    PluginReport report;
    const QFileInfo info(file);
    report.file = info.absoluteFilePath();
    if (!info.exists()) {
        report.fail(Reason::Missing, QStringLiteral("no such file or directory"));
        return report;
    }
    if (!info.isFile()) {
        report.fail(Reason::NotAFile, QStringLiteral("not a file"));
        return report;
    }
    if (!info.isReadable()) {
        report.fail(Reason::Unreadable, QStringLiteral("cannot read the file: permission denied"));
        return report;
    }

    step("metadata");
    QPluginLoader loader(report.file);
    // Every symbol resolved at load, so that a missing one is a load error here and not
    // the end of the process at its first use; never unloaded for real, as a plug-in's
    // texts and objects may outlive the call that gave them.
    loader.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    const QJsonObject metaData = loader.metaData();
    if (metaData.isEmpty()) {
        // A plug-in of the other major version, whose metadata this Qt cannot read: refused
        // before any of its code, or the other Qt's, is loaded. Its metadata names its Qt;
        // failing that (an older form), the Qt Core library it links does.
        const int otherVersion = LumoPluginTestKit::MetaDataQtVersion(report.file);
        if (otherVersion && (otherVersion >> 16) != QT_VERSION_MAJOR) {
            report.qtVersion = versionText(otherVersion);
            report.fail(Reason::OtherQt, otherQtMessage(otherVersion >> 16, (otherVersion >> 8) & 0xff));
            return report;
        }
        const int linkedMajor = LumoPluginTestKit::LinkedQtMajor(report.file);
        if (linkedMajor && linkedMajor != QT_VERSION_MAJOR) {
            report.fail(Reason::OtherQt, otherQtMessage(linkedMajor, -1));
            return report;
        }
        QLibrary library(report.file);
        library.setLoadHints(loader.loadHints());
        step("load");
        if (!library.load())
            report.fail(Reason::NotAPlugin, QStringLiteral("not a Qt plug-in: %1").arg(library.errorString()));
        else if (!library.resolve("qt_plugin_instance"))
            report.fail(Reason::NotAPlugin, QStringLiteral("not a Qt plug-in: the library has no plug-in "
                                                           "metadata and exports no qt_plugin_instance"));
        else
            report.fail(Reason::NotAPlugin, QStringLiteral("not a Qt plug-in: the library has no plug-in metadata"));
        return report;
    }
    report.hasMetaData = true;
    report.iid = metaData.value("IID").toString();
    report.className = metaData.value("className").toString();
    for (const QJsonValue &key : metaData.value("MetaData").toObject().value("Keys").toArray())
        report.keys << key.toString();
    const int version = metaData.value("version").toInt();
    report.qtVersion = versionText(version);
    report.debug = metaData.value("debug").toBool();

    // Qt loads plug-ins of its own major version built against no newer release.
    if ((version >> 16) != QT_VERSION_MAJOR || version > QT_VERSION) {
        report.fail(Reason::OtherQt, otherQtMessage(version >> 16, (version >> 8) & 0xff));
        return report;
    }

    step("load");
    if (!loader.load()) {
        failToLoad(report, loader.errorString());
        return report;
    }
    step("qt_plugin_instance");
    QObject *root = loader.instance();
    if (!root) {
        QLibrary library(report.file);
        if (library.load() && !library.resolve("qt_plugin_instance"))
            report.fail(Reason::NoInstance, QStringLiteral("the library exports no qt_plugin_instance"));
        else
            report.fail(Reason::NoInstance, QStringLiteral("qt_plugin_instance gave no object: %1")
                                                .arg(loader.errorString()));
        return report;
    }
    step("convert");
    auto *api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root);
    if (!api) {
        report.fail(Reason::OtherPluginKind,
                    QStringLiteral("not a client-UI plug-in: its root object (%1) does not "
                                   "implement " LUMO_CLIENT_UI_PLUGIN_IID)
                        .arg(QString::fromLatin1(root->metaObject()->className())));
        loader.unload();
        return report;
    }

    std::vector<std::unique_ptr<QTranslator>> translators;
    if (!m_locale.isEmpty()) {
        const QString dir = info.absolutePath() + QStringLiteral("/translations");
        for (const QString &key : qAsConst(report.keys)) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(QLocale(m_locale), key, QStringLiteral("_"), dir)) {
                report.translation = translator->filePath();
                QCoreApplication::installTranslator(translator.get());
                translators.push_back(std::move(translator));
            }
        }
    }

    try {
        drive(api, *this, report);
    } catch (const std::exception &error) {
        report.fail(Reason::Threw, QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        report.fail(Reason::Threw, QStringLiteral("the plug-in threw an exception"));
    }
    if (report.reason == QLatin1String(Reason::Threw)) {
        try {
            api->Release();
        } catch (...) {
        }
    }

    for (const auto &translator : translators)
        QCoreApplication::removeTranslator(translator.get());
    translators.clear();
    step("unload");
    loader.unload();
    return report;
}

} // namespace LumoHost
