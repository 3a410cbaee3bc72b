// The least a client-UI plug-in needs: a plug-in object, a UI object and one entry.

#include <LumoPluginContract/lumoplugincontract_version.h>
#include <LumoPluginContract/notification.h>
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#include <QObject>

#include <memory>

// Serves one fixed entry from a plug-in written in a single source file. The plug-in object owns
// the registry and the UI object, and the UI object holds the widget by value, so the host only
// borrows the pointers it gets. Managers can be added from construction on, CreateUI makes the
// entry reachable, and Release ends both for good.
static_assert(LUMOPLUGINCONTRACT_VERSION >= LUMOPLUGINCONTRACT_VERSION_CHECK(1, 0, 0),
              "built on version 1 of the contract SDK or later");

namespace {

class ExampleWidget final : public LumoPluginAPI::IAbstractWidget
{
public:
    std::string GetWidgetName() override { return "ExamplePlugin"; }
    LumoPluginAPI::ViewHandle GetView() override { return nullptr; }
    // A literal with no translation lookup, so the title is the same in every locale.
    QString GetTitle() override { return QStringLiteral("Example Entry"); }
    QIcon GetIcon() override { return QIcon(); }
    QString GetDescription() override { return QStringLiteral("built on the installed contract"); }
    QString GetImagePath1() override { return QString(); }
    QString GetImagePath2() override { return QString(); }
    QString GetAuxText1() override { return QString(); }
    QIcon GetAuxIcon1() override { return QIcon(); }
    QString GetAuxText2() override { return QString(); }
    QIcon GetAuxIcon2() override { return QIcon(); }
    QVariant GetAuxData() override { return QVariant(); }
    bool GetAuxFlag() override { return false; }
};

class ExampleUi final : public LumoPluginAPI::IAbstractUI
{
public:
    LumoPluginAPI::IAbstractWidget *GetWidget() override { return &m_widget; }
    LumoPluginAPI::IAbstractWidget *FindWidget(const std::string &name) override
    {
        // "ExamplePlugin" yields the same pointer as GetWidget; any other name, the empty one
        // included, yields null.
        return name == m_widget.GetWidgetName() ? &m_widget : nullptr;
    }

private:
    // Held by value, so its address is the same on every call and lasts exactly as long as the UI
    // object.
    ExampleWidget m_widget;
};

} // namespace

class ExamplePlugin final : public QObject, public LumoPluginAPI::IClientUIPluginAPI
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "example_plugin.json")
    Q_INTERFACES(LumoPluginAPI::IClientUIPluginAPI)

public:
    std::string GetPluginName() override { return "ExamplePlugin"; }
    bool AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager) override
    {
        // The null test comes first because the host may still call this after Release, when there
        // is no registry.
        return m_registry && m_registry->AddUnique(manager);
    }
    bool HostHookA() override { return true; }
    bool HostHookB() override { return true; }
    void HostHookC() override {}
    void CreateUI() override
    {
        // Builds at most once: a second call finds m_ui set, and a call after Release finds no
        // registry. The notification is sent only when something was built.
        if (!m_ui && m_registry) {
            m_ui = std::make_unique<ExampleUi>();
            LumoPluginAPI::ShowNotification(QString(), QStringLiteral("Example UI built"), 0);
        }
    }
    void Release() override
    {
        // The UI object goes before the registry, the same order in which the destructor would
        // drop them.
        m_ui.reset();
        m_registry.reset();
    }
    // Ownership stays here, so the host must not delete the result; it is null before CreateUI and
    // after Release.
    LumoPluginAPI::IAbstractUI *GetUI() override { return m_ui.get(); }

private:
    std::unique_ptr<LumoPluginAPI::ResourceManagerRegistry> m_registry =
        std::make_unique<LumoPluginAPI::ResourceManagerRegistry>();
    // ExampleUi is already complete at this point, so the class needs no destructor defined
    // elsewhere. Declared last, it is destroyed first.
    std::unique_ptr<ExampleUi> m_ui;
};

#include "example_plugin.moc"
