// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Defines nothing: the source from which the test programs' shared headers are precompiled.
