// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QLoggingCategory>

/** The host's own diagnostics: off by default, on with --verbose or QT_LOGGING_RULES="lumo.host.debug=true". */
Q_DECLARE_LOGGING_CATEGORY(lcHost)
