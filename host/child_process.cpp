#include "child_process.h"

#include <csignal>

#include <unistd.h>

namespace LumoHost {

ChildProcess::~ChildProcess()
{
    if (processId() > 0)
        ::kill(-pid_t(processId()), SIGKILL);
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished();
    }
}

bool ChildProcess::runToEnd(int timeoutMs)
{
    const qint64 group = processId();
    const bool finished = waitForFinished(timeoutMs);
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL); // what the plug-in left running, or the hung child
    if (!finished)
        waitForFinished();
    return finished;
}

void ChildProcess::setupChildProcess()
{
    setpgid(0, 0);
}

} // namespace LumoHost
