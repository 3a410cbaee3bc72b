// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <initializer_list>

/** Environment variables as a test found them, put back after each row that changes them. */
class SavedEnvironment final
{
public:
    explicit SavedEnvironment(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_saved.insert(name, qgetenv(name));
    }

    /** Each variable as it was, unset where it was unset. */
    void restore() const
    {
        for (auto saved = m_saved.cbegin(); saved != m_saved.cend(); ++saved) {
            if (saved.value().isNull())
                qunsetenv(saved.key().constData());
            else
                qputenv(saved.key().constData(), saved.value());
        }
    }

private:
    QHash<QByteArray, QByteArray> m_saved;
};
