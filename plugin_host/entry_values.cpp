// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/entry_values.h>

#include <LumoPluginContract/plugin_api.h>

#include <QIcon>
#include <QVariant>

namespace LumoPluginHost {

namespace {

// A text of the plug-in's, copied: one made from a literal points into its file, which
// the host may unload.
QString own(const QString &text)
{
    // Building from pointer and length allocates a new buffer, where returning the text itself
    // would share the old one. The null check keeps a null text null.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

} // namespace

// Covers the fields that readEntry() fills, so a field added there needs a line here too.
// QString's == treats a null text and an empty one as equal.
bool EntryValues::operator==(const EntryValues &other) const
{
    return widgetName == other.widgetName && hasView == other.hasView && title == other.title
           && hasIcon == other.hasIcon && description == other.description && imagePath1 == other.imagePath1
           && imagePath2 == other.imagePath2 && auxText1 == other.auxText1 && hasAuxIcon1 == other.hasAuxIcon1
           && auxText2 == other.auxText2 && hasAuxIcon2 == other.hasAuxIcon2 && auxDataValid == other.auxDataValid
           && auxData == other.auxData && auxFlag == other.auxFlag;
}

// Calls each getter once, in a fixed order, and tells the observer its name beforehand, so if a
// getter crashes or hangs, the last name told is the culprit's. The widget must not be null.
EntryValues readEntry(LumoPluginAPI::IAbstractWidget *widget, const StepObserver &onStep)
{
    auto step = [&onStep](const char *name) {
        if (onStep)
            onStep(name);
    };
    EntryValues values;
    step("GetWidgetName");
    values.widgetName = widget->GetWidgetName();
    step("GetView");
    // Only whether there is a view is kept, not the pointer, so the values hold nothing that
    // belongs to the plug-in.
    values.hasView = widget->GetView() != nullptr;
    step("GetTitle");
    values.title = own(widget->GetTitle());
    step("GetIcon");
    values.hasIcon = !widget->GetIcon().isNull();
    step("GetDescription");
    values.description = own(widget->GetDescription());
    step("GetImagePath1");
    values.imagePath1 = own(widget->GetImagePath1());
    step("GetImagePath2");
    values.imagePath2 = own(widget->GetImagePath2());
    step("GetAuxText1");
    values.auxText1 = own(widget->GetAuxText1());
    step("GetAuxIcon1");
    values.hasAuxIcon1 = !widget->GetAuxIcon1().isNull();
    step("GetAuxText2");
    values.auxText2 = own(widget->GetAuxText2());
    step("GetAuxIcon2");
    values.hasAuxIcon2 = !widget->GetAuxIcon2().isNull();
    step("GetAuxData");
    const QVariant data = widget->GetAuxData();
    // Kept apart from the text, so that absent data differs from data with no text form. An int of
    // 5 gives "int 5"; a type that does not convert to text gives its name and a space.
    values.auxDataValid = data.isValid();
    if (data.isValid())
        values.auxData = own(QString::fromLatin1(data.typeName()) + QLatin1Char(' ') + data.toString());
    step("GetAuxFlag");
    values.auxFlag = widget->GetAuxFlag();
    return values;
}

} // namespace LumoPluginHost
