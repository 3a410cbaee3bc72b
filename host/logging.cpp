// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "logging.h"

// Messages below warnings are off unless asked for.
Q_LOGGING_CATEGORY(lcHost, "lumo.host", QtWarningMsg)
