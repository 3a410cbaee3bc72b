// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QtGlobal>

#if defined(LUMOGUI_LIBRARY)
#define LUMOGUI_EXPORT Q_DECL_EXPORT
#else
#define LUMOGUI_EXPORT Q_DECL_IMPORT
#endif
