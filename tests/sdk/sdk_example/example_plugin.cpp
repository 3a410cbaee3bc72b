// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "example_plugin.h"

#include <LumoPluginContract/lumoplugincontract_version.h>
#include <LumoPluginContract/notification.h>

#include <QCoreApplication>

// Answers a host with one home-page entry made of fixed values. The registry exists from
// construction, the UI object only from CreateUI, and the widget is a member of the UI object, so
// GetUI gives null until CreateUI has run. Release drops both, and from then on managers are
// refused and CreateUI builds nothing.
static_assert(LUMOPLUGINCONTRACT_VERSION >= LUMOPLUGINCONTRACT_VERSION_CHECK(1, 0, 0),
              "built on version 1 of the contract SDK or later");

// The helper builds only moc's output with QT_NO_DEBUG: the plug-in's own code keeps
// Q_ASSERT in a Debug build.
#if defined(EXAMPLE_EXPECT_ASSERTS) && defined(QT_NO_DEBUG)
#error "Q_ASSERT is off in the plug-in's own code"
#endif

namespace {

class ExampleWidget final : public LumoPluginAPI::IAbstractWidget
{
public:
    std::string GetWidgetName() override { return "ExamplePlugin"; }
    LumoPluginAPI::ViewHandle GetView() override { return nullptr; }
    // Looked up on every call, so the title follows the translators installed at that moment; with
    // none that knows it, the source text comes back.
    QString GetTitle() override { return QCoreApplication::translate("ExamplePlugin", "Example Entry"); }
    QIcon GetIcon() override { return QIcon(); }
    QString GetDescription() override { return QStringLiteral("built on the installed contract"); }
    // The tile image that the plug-in ships into the host's skin.
    QString GetImagePath1() override { return QStringLiteral("./Skin/example/example.png"); }
    QString GetImagePath2() override { return QString(); }
    QString GetAuxText1() override { return QString(); }
    QIcon GetAuxIcon1() override { return QIcon(); }
    QString GetAuxText2() override { return QString(); }
    QIcon GetAuxIcon2() override { return QIcon(); }
    QVariant GetAuxData() override { return QVariant(); }
    bool GetAuxFlag() override { return false; }
};

} // namespace

// Outside the unnamed namespace, because the header forward-declares this class at global scope
// for its unique_ptr.
class ExampleUi final : public LumoPluginAPI::IAbstractUI
{
public:
    LumoPluginAPI::IAbstractWidget *GetWidget() override { return &m_widget; }
    LumoPluginAPI::IAbstractWidget *FindWidget(const std::string &name) override
    {
        return name == m_widget.GetWidgetName() ? &m_widget : nullptr;
    }

private:
    ExampleWidget m_widget;
};

ExamplePlugin::ExamplePlugin() : m_registry(std::make_unique<LumoPluginAPI::ResourceManagerRegistry>()) {}

// Defaulted here, where ExampleUi is complete: unique_ptr cannot delete the incomplete type the
// header sees.
ExamplePlugin::~ExamplePlugin() = default;

std::string ExamplePlugin::GetPluginName()
{
    return "ExamplePlugin";
}

bool ExamplePlugin::AddResourceManager(LumoPluginAPI::IAbstractResourceManager *manager)
{
    // After Release the registry is null, so the answer is false and the manager is not touched.
    return m_registry && m_registry->AddUnique(manager);
}

bool ExamplePlugin::HostHookA()
{
    return true;
}

bool ExamplePlugin::HostHookB()
{
    return true;
}

void ExamplePlugin::HostHookC()
{
}

void ExamplePlugin::CreateUI()
{
    Q_ASSERT(m_registry || !m_ui);
    // A repeated call keeps the existing UI object, so pointers the host already holds stay valid
    // and no second notification is sent.
    if (!m_ui && m_registry) {
        m_ui = std::make_unique<ExampleUi>();
        LumoPluginAPI::ShowNotification(QString(), QStringLiteral("Example UI built"), 0);
    }
}

void ExamplePlugin::Release()
{
    // Pointers obtained from GetUI and GetWidget dangle from here on. A second Release finds both
    // members null and does nothing.
    m_ui.reset();
    m_registry.reset();
}

LumoPluginAPI::IAbstractUI *ExamplePlugin::GetUI()
{
    return m_ui.get();
}
