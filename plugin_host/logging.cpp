// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "logging_p.h"

// Messages below warnings are off unless asked for.
Q_LOGGING_CATEGORY(lcPluginHost, "lumo.pluginhost", QtWarningMsg)
