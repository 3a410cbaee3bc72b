#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds everything and runs the whole test suite, on Qt 5 and on Qt 6:
#   build/            Qt 5, the release build, with valgrind's memcheck on the host's full
#                     run, the install and the Debian packages;
#   build-qt6/        the same sources on Qt 6, whose tests also run each major version's
#                     host on the other's module;
#   build-asan/, build-qt6-asan/
#                     each with AddressSanitizer and UndefinedBehaviorSanitizer (leak
#                     detection on): any report fails its test;
#   build-fuzz/       with clang's libFuzzer, the random host and the ELF reader as fuzz
#                     targets.
# The five are built and tested side by side, every compile and every test a job under one
# job server (scripts/test.mk), with a log of each in build-jobs/. The first build or test
# that fails stops all the others, and its output is shown.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh --tests

rm -rf build-jobs
mkdir build-jobs
: >build-jobs/times

# In a process group of its own, which a failing job stops as a whole.
setsid make -f scripts/test.mk -j"$(nproc)" --no-print-directory &
group=$!
trap 'kill -TERM -"$group" 2>/dev/null || true' INT TERM HUP
status=0
wait "$group" || status=$?
# Whatever the group left running, such as a job that ignored the request to stop.
kill -KILL -"$group" 2>/dev/null || true

# Per configuration: the CPU time of its build, and the wall time from its first test's
# start to its last test's end.
awk -F '\t' '
    { split($1, part, /: /) }
    $1 ~ / build$/ { build[substr($1, 1, length($1) - 6)] = $4 }
    $1 ~ /: / {
        config = part[1]
        if (!(config in first) || $2 < first[config]) first[config] = $2
        if ($3 > last[config]) last[config] = $3
        count[config]++
    }
    END {
        for (config in count)
            printf "%-15s build %5d s CPU, %3d tests in %4d s\n", config, build[config], count[config], last[config] - first[config]
    }' build-jobs/times | sort

if [ -s build-jobs/failed ] || [ "$status" -ne 0 ]; then
    echo "FAILED: $(cat build-jobs/failed 2>/dev/null || echo "the test command (make exited with $status)")" >&2
    exit 1
fi
echo "All builds and tests passed."
