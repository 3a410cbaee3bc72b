// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "check.h"

#include <QString>
#include <QVector>

namespace LumoHost {

/** Every check of the validator, family by family, in the order they run. */
class CheckRegistry
{
public:
    /** All checks: file, object, lifecycle, hostile, resources, translations. */
    static const QVector<const Check *> &all();
    /** The check called name, or null. */
    static const Check *find(const QString &name);
};

// The families' tables, each in its file.
const QVector<const Check *> &fileChecks();
const QVector<const Check *> &objectChecks();
const QVector<const Check *> &lifecycleChecks();
const QVector<const Check *> &hostileChecks();
const QVector<const Check *> &resourceChecks();
const QVector<const Check *> &translationChecks();

} // namespace LumoHost
