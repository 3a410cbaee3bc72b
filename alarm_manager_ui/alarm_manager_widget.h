// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginContract/plugin_api.h>

#include <QObject>

namespace LumoPluginAPI {
class ResourceManagerRegistry;
}

// The widget answers qt_metacast for its interface's qualified name, as hosts cast
// it by that name. Only moc sees this declaration: the compiled code gives
// IAbstractWidget no Qt interface identity, so qobject_cast to it stays unavailable.
#ifdef Q_MOC_RUN
Q_DECLARE_INTERFACE(LumoPluginAPI::IAbstractWidget, "LumoPluginAPI::IAbstractWidget")
#endif

namespace AlarmManagerUI {

/**
 * The "Event Config" home-page entry: constant descriptor values, no window of its
 * own. Building it fills the process-wide manager table from the registry. The
 * descriptor values touch no state, so they may be read at any time; while the widget
 * is being built, no host can reach it (GetWidget and FindWidget answer null).
 */
class CAlarmManagerWidget final : public QObject, public LumoPluginAPI::IAbstractWidget
{
    Q_OBJECT
    Q_INTERFACES(LumoPluginAPI::IAbstractWidget)

public:
    /** Fills the manager table from registry, which must be live; the registry is not kept. */
    CAlarmManagerWidget(LumoPluginAPI::ResourceManagerRegistry *registry, QObject *parent);
    ~CAlarmManagerWidget() override;

    // IAbstractWidget
    std::string GetWidgetName() override;
    LumoPluginAPI::ViewHandle GetView() override;
    QString GetTitle() override;
    QIcon GetIcon() override;
    QString GetDescription() override;
    QString GetImagePath1() override;
    QString GetImagePath2() override;
    QString GetAuxText1() override;
    QIcon GetAuxIcon1() override;
    QString GetAuxText2() override;
    QIcon GetAuxIcon2() override;
    QVariant GetAuxData() override;
    bool GetAuxFlag() override;

private:
    LumoPluginAPI::ResourceManagerRegistry *m_registry;
};

} // namespace AlarmManagerUI
