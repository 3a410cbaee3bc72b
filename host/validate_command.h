// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "host_options.h"

namespace LumoHost {

/**
 * lumo-host --validate: every check of the chosen level on each plug-in file, each in a
 * child process of its own (this program run with --validate-worker, --jobs at once; with
 * --jobs 1, --validate-check one after another), then the table or the JSON document.
 */
class ValidateCommand
{
public:
    explicit ValidateCommand(const HostOptions &options);

    /** Validates every plug-in and reports; the exit status. */
    int run() const;
    /** The child's side: runs the one check on the one file and hands the result to the parent; does not return. */
    [[noreturn]] void runChild() const;
    /** The worker's side: runs the one check that the parent sends and hands the result back; does not return. */
    [[noreturn]] void runWorker() const;

private:
    const HostOptions &m_options;
};

} // namespace LumoHost
