#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# One job of the test command (scripts/test.mk), run from the source tree:
#   test_job.sh run NAME DIR COMMAND...
#       runs COMMAND in DIR with its output in a log; records its wall and CPU time; on a
#       failure shows the output and stops every other job of the test command.
#   test_job.sh tests NAME DIR [--except TEST] [CTEST_OPTIONS...]
#       writes a makefile with one job to each test that CTest lists in DIR, but TEST.
set -eu
logs="$PWD/build-jobs"

# The whole test command is one process group (test.sh starts it so): a failure stops it all.
stop_all() {
    echo "$1" >>"$logs/failed"
    kill -TERM 0
    exit 1
}

case "$1" in
run)
    name="$2" dir="$3"
    shift 3
    log="$logs/$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_').log"
    start="$(date +%s)"
    status=0
    (cd "$dir" && exec "$@") >"$log" 2>&1 </dev/null || status=$?
    end="$(date +%s)"
    # The children's user and system time, as the shell's times prints them (0m1.5s), from
    # this shell itself: a subshell's would be nought.
    times >"$log.times"
    cpu="$(awk 'NR == 2 {
        split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$log.times")"
    rm -f "$log.times"
    if [ "$status" -ne 0 ]; then
        {
            echo "==== FAILED: $name (exit code $status), in $dir: $*"
            cat "$log"
            echo "==== FAILED: $name; its log: $log"
        } >&2
        stop_all "$name"
    fi
    printf '%s\t%s\t%s\t%s\n' "$name" "$start" "$end" "$cpu" >>"$logs/times"
    printf '%5d s %6d s CPU  %s\n' "$((end - start))" "$cpu" "$name"
    ;;
tests)
    name="$2" dir="$3"
    shift 3
    except=""
    if [ "${1:-}" = "--except" ]; then
        except="$2"
        shift 2
    fi
    # Tests see the environment of a plain ctest run, not the job server's.
    list="$(cd "$dir" && unset MAKEFLAGS MFLAGS MAKELEVEL && ctest -N "$@")"
    # Left out here rather than by ctest -E, which numbers the tests that are left anew.
    list="$(echo "$list" | awk -v except="$except" '!(/^ *Test *#/ && $NF == except)')"
    # CTest lists the tests in the order the folders add them: the unit tests first, the
    # packaging tests, the longest, last. The jobs start from the end, so that none of the
    # longest starts last.
    numbers="$(echo "$list" | sed -n 's/^ *Test *#\([0-9][0-9]*\): .*/\1/p' | sort -n -r)"
    if [ -z "$numbers" ]; then
        echo "==== FAILED: $name: CTest lists no test in $dir: $list" >&2
        stop_all "$name: the list of tests"
    fi
    printf 'all:'
    for number in $numbers; do printf ' test%s' "$number"; done
    printf '\n.PHONY: all'
    for number in $numbers; do printf ' test%s' "$number"; done
    printf '\n'
    echo "$list" | sed -n 's/^ *Test *#\([0-9][0-9]*\): *\(.*\)$/\1 \2/p' | while read -r number test; do
        printf 'test%s:\n\t@unset MAKEFLAGS MFLAGS MAKELEVEL; sh scripts/test_job.sh run "%s: %s" "%s" ctest -I %s,%s --output-on-failure\n' \
            "$number" "$name" "$test" "$dir" "$number" "$number"
    done
    ;;
*)
    echo "usage: $0 run NAME DIR COMMAND... | tests NAME DIR [--except TEST] [CTEST_OPTIONS...]" >&2
    exit 2
    ;;
esac
