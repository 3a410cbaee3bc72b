// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library.

#pragma once

#include <QLoggingCategory>

// The library's diagnostics: off by default, on with QT_LOGGING_RULES="lumo.pluginhost.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPluginHost)
