// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"

namespace LumoHost {

/**
 * lumo-host --validate: every check of the chosen level on each plug-in file, each in a
 * child process of its own forked by a fork server (this program run with --validate-worker,
 * --jobs at once), then the table or the JSON document.
 */
class ValidateCommand
{
public:
    explicit ValidateCommand(const HostOptions &options);

    /** Validates every plug-in and reports; the exit status. */
    int run() const;

private:
    const HostOptions &m_options;
};

} // namespace LumoHost
