// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginTestKit/host_sequence.h>

#include <QIcon>
#include <QVariant>

namespace LumoPluginTestKit {

namespace {

// A text of the plug-in's, copied: one made from a literal points into its file.
QString own(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

bool sameEntry(const EntryValues &a, const EntryValues &b)
{
    return a.widgetName == b.widgetName && a.hasView == b.hasView && a.title == b.title && a.hasIcon == b.hasIcon
           && a.description == b.description && a.imagePath1 == b.imagePath1 && a.imagePath2 == b.imagePath2
           && a.auxText1 == b.auxText1 && a.hasAuxIcon1 == b.hasAuxIcon1 && a.auxText2 == b.auxText2
           && a.hasAuxIcon2 == b.hasAuxIcon2 && a.auxDataValid == b.auxDataValid && a.auxData == b.auxData
           && a.auxFlag == b.auxFlag;
}

} // namespace

EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    EntryValues values;
    values.widgetName = widget->GetWidgetName();
    values.hasView = widget->GetView() != nullptr;
    values.title = own(widget->GetTitle());
    values.hasIcon = !widget->GetIcon().isNull();
    values.description = own(widget->GetDescription());
    values.imagePath1 = own(widget->GetImagePath1());
    values.imagePath2 = own(widget->GetImagePath2());
    values.auxText1 = own(widget->GetAuxText1());
    values.hasAuxIcon1 = !widget->GetAuxIcon1().isNull();
    values.auxText2 = own(widget->GetAuxText2());
    values.hasAuxIcon2 = !widget->GetAuxIcon2().isNull();
    const QVariant data = widget->GetAuxData();
    values.auxDataValid = data.isValid();
    if (data.isValid())
        values.auxData = own(QString::fromLatin1(data.typeName()) + QLatin1Char(' ') + data.toString());
    values.auxFlag = widget->GetAuxFlag();
    return values;
}

HostSequenceResult RunHostSequence(LumoPluginAPI::IClientUIPluginAPI *api,
                                   const std::vector<LumoPluginAPI::IAbstractResourceManager *> &managers)
{
    HostSequenceResult result;
    result.uiBeforeCreateUI = api->GetUI() != nullptr;
    for (LumoPluginAPI::IAbstractResourceManager *manager : managers)
        result.managersTaken += api->AddResourceManager(manager) ? 1 : 0;
    api->CreateUI();
    LumoPluginAPI::IAbstractUI *ui = api->GetUI();
    result.uiBuilt = ui != nullptr;
    LumoPluginAPI::IAbstractWidget *widget = ui ? ui->GetWidget() : nullptr;
    result.widgetBuilt = widget != nullptr;
    if (widget) {
        result.widgetStable = ui->GetWidget() == widget;
        result.entry = ReadEntry(widget);
        result.entryStable = sameEntry(result.entry, ReadEntry(widget));
        result.foundByName = ui->FindWidget(result.entry.widgetName) == widget;
    }
    api->Release();
    result.releasedRefusesManagers = managers.empty() || !api->AddResourceManager(managers.front());
    return result;
}

} // namespace LumoPluginTestKit
