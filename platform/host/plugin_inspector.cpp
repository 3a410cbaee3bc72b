/*
 * Loads a Qt plug-in file, drives its client-UI object and collects the answers in a report.
 * inspect() first checks the file, its metadata and its Qt version, all before any plug-in code
 * runs, and returns with an error text at the first check that fails. It then loads the root
 * object, installs matching translators and calls drive(), which hands over the host's resource
 * managers, has the UI built and copies out the home-page entry. drive() in turn uses
 * resolveSkinPath() to find the entry's images. The report's flags show how far the plug-in got.
 */
#include "plugin_inspector.h"

#include "host_device_function_manager.h"
#include "host_resource_manager.h"
#include "host_tarn_manager.h"

#include <plugin_api.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPluginLoader>
#include <QTranslator>

#include <exception>
#include <memory>
#include <vector>

namespace LumoHost {

namespace {

// Unpacks Qt's version number, which has one byte each for minor and patch: 0x050F02 gives
// "5.15.2". A patch of 0 is kept, as in "5.15.0".
QString versionText(int version)
{
    return QStringLiteral("%1.%2.%3").arg(version >> 16).arg((version >> 8) & 0xff).arg(version & 0xff);
}

// Puts the type's name before the value, so that the string "1" and the number 1 can be told
// apart: "QString 1" and "int 1". A type without a text form shows just its name.
QString describeVariant(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("invalid");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// Reads the entry and everything else the plug-in object answers. Returns an error
// text, empty on success.
QString drive(LumoPluginAPI::IClientUIPluginAPI *api, const PluginInspector &inspector,
              PluginReport &report)
{
    HostTarnManager mainManager;
    HostDeviceFunctionManager deviceFunctions;
    HostResourceManager settings("HostSettings");
    const std::vector<LumoPluginAPI::IAbstractResourceManager *> managers{&settings, &mainManager,
                                                                         &deviceFunctions};

    // Set before the first call into the plug-in, so that the report still says the interface was
    // found if one of the calls throws.
    report.converted = true;
    report.pluginName = QString::fromStdString(api->GetPluginName());
    report.rightName = QString::fromStdString(api->GetRightName());
    // Counts the managers that the plug-in accepts, so the result lies between 0 and 3. They are
    // offered before CreateUI(), which may already need them.
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers)
        report.managersTaken += api->AddResourceManager(manager) ? 1 : 0;

    api->CreateUI();
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    if (!ui) {
        api->Release();
        return QStringLiteral("the plug-in built no UI object");
    }
    LumoPluginAPI::IAbstractWidget *widget = ui->GetWidget();
    // Read before the widget is tested, so the count is also reported for a plug-in without one.
    // Getter calls made while the entry is read below are not included.
    report.mainManagerGetterCalls = int(mainManager.GetterCalls().size());
    if (!widget) {
        api->Release();
        return QStringLiteral("the plug-in's UI object has no widget");
    }

    // Set before the values are read: if a getter throws, the report keeps the values read up to
    // then and the others stay at their defaults.
    report.hasEntry = true;
    report.widgetName = QString::fromStdString(widget->GetWidgetName());
    report.hasView = widget->GetView() != nullptr;
    report.title = widget->GetTitle();
    report.hasIcon = !widget->GetIcon().isNull();
    report.description = widget->GetDescription();
    report.imagePath1 = widget->GetImagePath1();
    report.imagePath2 = widget->GetImagePath2();
    report.auxText1 = widget->GetAuxText1();
    report.hasAuxIcon1 = !widget->GetAuxIcon1().isNull();
    report.auxText2 = widget->GetAuxText2();
    report.hasAuxIcon2 = !widget->GetAuxIcon2().isNull();
    report.auxData = describeVariant(widget->GetAuxData());
    report.auxFlag = widget->GetAuxFlag();
    report.resolvedImage1 = inspector.resolveSkinPath(report.imagePath1);
    report.resolvedImage2 = inspector.resolveSkinPath(report.imagePath2);

    // The managers must outlive everything the plug-in keeps of them.
    api->Release();
    return QString();
}

} // namespace

PluginInspector::PluginInspector(QString skinRoot, QString locale)
    : m_skinRoot(std::move(skinRoot))
    , m_locale(std::move(locale))
{
}

QString PluginInspector::resolveSkinPath(const QString &path) const
{
    // Plug-ins name skin files relative to the skin root; nothing outside it is read.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || m_skinRoot.isEmpty())
        return QString();
    // Both sides are made absolute and clean so that they can be compared as text. With the root
    // /skin, the path "a/../../etc/x" becomes /etc/x and fails the prefix test.
    const QString root = QDir::cleanPath(QFileInfo(m_skinRoot).absoluteFilePath());
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + path);
    // The slash after the root matters: without it /skin2/x would count as lying in /skin.
    if (!candidate.startsWith(root + QLatin1Char('/')))
        return QString();
    const QFileInfo file(candidate);
    if (!file.isFile())
        return QString();
    // A link inside the skin may not lead out of it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // The root is resolved as well, since it may itself be reached through a link. The caller gets
    // the path as it was named, not the link's target.
    if (!file.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
        return QString();
    return candidate;
}

PluginReport PluginInspector::inspect(const QString &file) const
{
    PluginReport report;
    const QFileInfo info(file);
    // An absolute path keeps the report and the loader independent of the working directory.
    report.file = info.absoluteFilePath();
    if (!info.exists()) {
        report.error = QStringLiteral("no such file or directory");
        return report;
    }
    if (!info.isFile()) {
        report.error = QStringLiteral("not a file");
        return report;
    }

    QPluginLoader loader(report.file);
    // metaData() reads the data embedded in the file without running the plug-in's code;
    // instance() below is the first call that does.
    const QJsonObject metaData = loader.metaData();
    if (metaData.isEmpty()) {
        report.error = QStringLiteral("not a Qt plug-in: %1").arg(loader.errorString());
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

    // Qt 5 loads plug-ins of its own major version built against no newer release.
    if ((version >> 16) != QT_VERSION_MAJOR || version > QT_VERSION) {
        // The packed numbers are compared whole, patch included: a host built with 5.15.2 takes
        // 5.12.0 but turns away 5.15.3 and anything of Qt 6. The test uses the version the host
        // was compiled with, the message the one it runs with.
        report.error = QStringLiteral("built for Qt %1, but this host runs Qt %2")
                           .arg(report.qtVersion, QString::fromLatin1(qVersion()));
        return report;
    }

    QObject *root = loader.instance();
    if (!root) {
        report.error = QStringLiteral("cannot load: %1").arg(loader.errorString());
        return report;
    }
    // For an interface class qobject_cast compares the interface's identifier string, so it works
    // across the library boundary; a plug-in built for another identifier gives null.
    auto *api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root);
    if (!api) {
        report.error = QStringLiteral("not a client-UI plug-in: its root object (%1) does not "
                                      "implement " LUMO_CLIENT_UI_PLUGIN_IID)
                           .arg(QString::fromLatin1(root->metaObject()->className()));
        // The error text is complete before this call, because the class name it quotes is stored
        // in the library.
        loader.unload();
        return report;
    }

    // Owns the translators, as installTranslator() does not. They are installed before drive() so
    // that texts the plug-in translates while building its UI are already in the chosen language.
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (!m_locale.isEmpty()) {
        const QString dir = info.absolutePath() + QStringLiteral("/translations");
        for (const QString &key : qAsConst(report.keys)) {
            auto translator = std::make_unique<QTranslator>();
            // Looks beside the plug-in for the key, an underscore and the locale: for key Foo and
            // de_DE that is Foo_de_DE.qm, then shorter forms such as Foo_de.qm. If several keys
            // have a file, each is installed and the report names the last.
            if (translator->load(QLocale(m_locale), key, QStringLiteral("_"), dir)) {
                report.translation = translator->filePath();
                QCoreApplication::installTranslator(translator.get());
                translators.push_back(std::move(translator));
            }
        }
    }

    try {
        // An exception becomes this plug-in's error text, so the caller can go on with the next
        // file.
        report.error = drive(api, *this, report);
    } catch (const std::exception &error) {
        report.error = QStringLiteral("the plug-in threw: %1").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report.error = QStringLiteral("the plug-in threw an exception");
    }
    if (!report.error.isEmpty()) {
        try {
            api->Release();
        } catch (...) {
        }
    }
    report.ok = report.error.isEmpty();

    // Taken out again so that the next plug-in inspected in this process does not get this one's
    // translations.
    for (const auto &translator : translators)
        QCoreApplication::removeTranslator(translator.get());
    translators.clear();
    // Comes last, because root and api must not be used once the library may be gone.
    loader.unload();
    return report;
}

} // namespace LumoHost
