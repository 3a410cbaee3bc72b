#pragma once

#include <QProcess>

namespace LumoHost {

/**
 * A child process for one plug-in or check, in a process group of its own, so that the
 * plug-in can signal neither the host nor its shell (kill(0, ...)), and the whole group,
 * with whatever the plug-in forked, goes when the child is done or times out.
 */
class ChildProcess final : public QProcess
{
public:
    using QProcess::QProcess;
    /** Kills every process left in the child's group. */
    ~ChildProcess() override;

    /** Runs the child to its end or to timeoutMs; false when it timed out (and was killed). */
    bool runToEnd(int timeoutMs);

protected:
    void setupChildProcess() override;
};

} // namespace LumoHost
