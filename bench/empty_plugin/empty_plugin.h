// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The baseline plug-in: the module's exact metadata (the same class name, IID and key),
// built by the same helper with the same flags, and no code of its own.

#pragma once

#include <QObject>
#include <QtPlugin>

namespace EmptyBaseline {

class CAlarmManagerUIPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "empty_plugin.json")
};

} // namespace EmptyBaseline
