// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "alarm_manager_widget.h"

#include <LumoPluginContract/manager_table.h>
#include <LumoPluginContract/resource_manager_registry.h>

namespace AlarmManagerUI {

namespace {
const char imagePath[] = "./Skin/theme1/homepage/alarmcfg.png";
}

CAlarmManagerWidget::CAlarmManagerWidget(LumoPluginAPI::ResourceManagerRegistry *registry,
                                         QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_registry->FillManagerTable(&LumoPluginAPI::TheManagerTable());
}

CAlarmManagerWidget::~CAlarmManagerWidget() = default;

// The name is plain ASCII, so its UTF-8 form is the literal itself: no Qt string and
// no conversion buffer are needed to make it.
std::string CAlarmManagerWidget::GetWidgetName()
{
    return std::string("AlarmManagerUI");
}

LumoPluginAPI::ViewHandle CAlarmManagerWidget::GetView()
{
    return nullptr;
}

// Translated on every call, so a translator installed later applies at once. The
// title is filed under QObject's context, the description under this class's.
QString CAlarmManagerWidget::GetTitle()
{
    return QObject::tr("Event Config");
}

QIcon CAlarmManagerWidget::GetIcon()
{
    return QIcon();
}

QString CAlarmManagerWidget::GetDescription()
{
    return tr("alarm cfg details");
}

QString CAlarmManagerWidget::GetImagePath1()
{
    return QString::fromUtf8(imagePath);
}

QString CAlarmManagerWidget::GetImagePath2()
{
    return QString::fromUtf8(imagePath);
}

QString CAlarmManagerWidget::GetAuxText1()
{
    return QString::fromUtf8("");
}

QIcon CAlarmManagerWidget::GetAuxIcon1()
{
    return QIcon();
}

QString CAlarmManagerWidget::GetAuxText2()
{
    return QString::fromUtf8("");
}

QIcon CAlarmManagerWidget::GetAuxIcon2()
{
    return QIcon();
}

QVariant CAlarmManagerWidget::GetAuxData()
{
    return QVariant();
}

bool CAlarmManagerWidget::GetAuxFlag()
{
    return true;
}

} // namespace AlarmManagerUI
