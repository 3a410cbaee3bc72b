// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

/**
 * Runs of a program as nobody, for a test run by root (file permissions bind nobody): the
 * command line through setpriv, and an environment of the run's own. What root's
 * environment names as its own is not nobody's: Qt refuses a runtime folder
 * (XDG_RUNTIME_DIR) of another user's and says so on standard error, which the tests read,
 * so a run gets a runtime folder that nobody owns.
 */
namespace AsNobody {

constexpr uid_t uid = 65534;

/** Rewrites program and arguments so that the program runs as nobody. */
inline void command(QString *program, QStringList *arguments)
{
    *arguments = QStringList { "--reuid=65534", "--regid=65534", "--clear-groups", *program } + *arguments;
    *program = QStringLiteral("setpriv");
}

/** base, with what is root's own replaced by nobody's; empty when no runtime folder could be made. */
inline QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment())
{
    static QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/lumo-nobody-runtime-XXXXXX"));
    if (!runtime.isValid() || ::chown(QFile::encodeName(runtime.path()).constData(), uid, uid) != 0)
        return QProcessEnvironment();
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return base;
}

} // namespace AsNobody
