#include <LumoPluginTestKit/host_sequence.h>

namespace LumoPluginTestKit {

namespace {

bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.isNull() == b.isNull() && a.cacheKey() == b.cacheKey();
}

bool sameEntry(const EntryValues &a, const EntryValues &b)
{
    return a.widgetName == b.widgetName && a.hasView == b.hasView && a.title == b.title
           && sameIcon(a.icon, b.icon) && a.description == b.description && a.imagePath1 == b.imagePath1
           && a.imagePath2 == b.imagePath2 && a.auxText1 == b.auxText1 && sameIcon(a.auxIcon1, b.auxIcon1)
           && a.auxText2 == b.auxText2 && sameIcon(a.auxIcon2, b.auxIcon2) && a.auxData == b.auxData
           && a.auxFlag == b.auxFlag;
}

} // namespace

EntryValues ReadEntry(LumoPluginAPI::IAbstractWidget *widget)
{
    EntryValues values;
    values.widgetName = widget->GetWidgetName();
    values.hasView = widget->GetView() != nullptr;
    values.title = widget->GetTitle();
    values.icon = widget->GetIcon();
    values.description = widget->GetDescription();
    values.imagePath1 = widget->GetImagePath1();
    values.imagePath2 = widget->GetImagePath2();
    values.auxText1 = widget->GetAuxText1();
    values.auxIcon1 = widget->GetAuxIcon1();
    values.auxText2 = widget->GetAuxText2();
    values.auxIcon2 = widget->GetAuxIcon2();
    values.auxData = widget->GetAuxData();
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
