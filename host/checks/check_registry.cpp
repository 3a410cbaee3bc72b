// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "check_registry.h"

namespace LumoHost {

const QVector<const Check *> &CheckRegistry::all()
{
    // Built once, at the first call; later calls return the same vector. The order of the families
    // here is the order of the checks.
    static const QVector<const Check *> checks = [] {
        using Family = const QVector<const Check *> &(*)();
        QVector<const Check *> all;
        for (const Family family :
             {&fileChecks, &objectChecks, &lifecycleChecks, &hostileChecks, &resourceChecks, &translationChecks})
            all += family();
        return all;
    }();
    return checks;
}

const Check *CheckRegistry::find(const QString &name)
{
    // The match is exact and case-sensitive; were two checks to share a name, the first in order
    // would win.
    for (const Check *check : all()) {
        if (name == QLatin1String(check->name))
            return check;
    }
    return nullptr;
}

} // namespace LumoHost
