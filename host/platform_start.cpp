// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "platform_start.h"

#include "host_options.h"

#include <LumoPluginHost/platform_start.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace LumoHost {

namespace {

bool startingPlatform = true;
QString platformProblem;
QtMessageHandler qtHandler = nullptr;
// The command line as main() got it, to start again off screen; empty when a window is
// wanted or the platform was chosen on the command line.
std::vector<std::string> restartArguments;

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], wanted) == 0)
            return true;
    }
    return false;
}

// A run that needs no window does not fail for want of a display: it starts again, as
// it would have without QT_QPA_PLATFORM, on the offscreen platform. Returns only when that
// cannot be done.
void restartOffscreen()
{
    if (restartArguments.empty() || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return;
    std::vector<char *> argv;
    for (std::string &argument : restartArguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (startingPlatform && type == QtFatalMsg) {
        restartOffscreen();
        QString cause = (platformProblem.isEmpty() ? message : platformProblem).trimmed();
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            cause += QStringLiteral(" (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        std::fprintf(stderr, LUMO_HOST_NAME ": cannot start the window system: %s\n", cause.trimmed().toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(UsageError);
    }
    if (startingPlatform && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        if (platformProblem.isEmpty())
            platformProblem = message;
        return;
    }
    qtHandler(type, context, message);
}

} // namespace

void PlatformStart::prepare(int argc, char **argv)
{
    const bool child = hasArgument(argc, argv, "--inspect-worker") || hasArgument(argc, argv, "--validate-worker");
    // Without --show the host draws off screen and needs no display.
    const bool window = !child && hasArgument(argc, argv, "--show");
    using Windows = LumoPluginHost::PlatformStart::Windows;
    LumoPluginHost::PlatformStart::prepare(argc, argv, window ? Windows::Always : Windows::Never);
    // A fork server's children draw off screen whatever the host's platform: none restarts.
    if (!window && !child && !LumoPluginHost::PlatformStart::platformChosen(argc, argv))
        restartArguments.assign(argv, argv + argc);
    qtHandler = qInstallMessageHandler(messageHandler);
}

void PlatformStart::finish()
{
    startingPlatform = false;
}

} // namespace LumoHost
