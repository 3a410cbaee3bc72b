// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/platform_start.h>

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace LumoPluginHost {

namespace {

// Qt warns on every start when XDG_RUNTIME_DIR is unset (as for root); give it the
// private folder it would fall back to, made the way it expects.
void provideRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(uint(getuid()));
    mkdir(dir.constData(), 0700);
    // Not through a link: another user may plant one in the shared temporary folder, to a
    // private folder of ours that is not this one. Once ours, the folder's sticky bit keeps
    // it there.
    struct stat status;
    if (lstat(dir.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid()
        && (status.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", dir);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

bool PlatformStart::platformChosen(int argc, char **argv)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "-platform") == 0 || std::strcmp(argv[index], "--platform") == 0)
            return true;
    }
    return false;
}

void PlatformStart::prepare(int argc, char **argv, Windows windows)
{
    const bool offscreen = windows == Windows::Never || (windows == Windows::IfDisplay && !hasDisplay());
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !platformChosen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    provideRuntimeDir();
}

} // namespace LumoPluginHost
