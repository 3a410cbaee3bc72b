#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# A second scan through --cache of COUNT unchanged copies of the module (1,000 unless
# said), with --json and with the text report, beside the first scan that made the cache and
# beside the floor: a shell that stats the same files, reads a file of the cache's size and
# writes the same report bytes. The commands of a row run interleaved, RUNS times each; a
# cell is the median, the lowest and highest in brackets. With valgrind, the instructions of
# the host's own process (no child runs in a second scan) in a second scan of each form,
# through a cache that a run under the same tool made (valgrind's preloads are part of what
# a cache is keyed by). Prints a Markdown table.
#   bench/cache_scan.sh HOST MODULE SCRATCH [RUNS] [BASELINE_HOST]
# BASELINE_HOST, when given, is another build's lumo-host, measured beside in the same rounds.
set -eu
host="$1" module="$2" scratch="$3" runs="${4:-5}" baseline="${5:-}"
count="${COUNT:-1000}"
mkdir -p "$scratch"
. "$(dirname "$0")/bench_common.sh"
folder="$(copies "$count")"

# scans NAME HOST FORM...: one round of HOST's first and second scan in FORM, appended to
# NAME-first and NAME-second, and the floor of the second, to NAME-floor.
scans() {
    name="$1" program="$2"
    shift 2
    cache="$scratch/$name.cache"
    rm -f "$cache"
    wall "$program" "$@" --cache "$cache" "$folder" >> "$scratch/$name-first"
    wall "$program" "$@" --cache "$cache" "$folder" >> "$scratch/$name-second"
    "$program" "$@" --cache "$cache" "$folder" > "$scratch/$name.report" 2> /dev/null || true
    wall sh -c 'stat --printf= "$0"/* && cat "$1" > /dev/null && cat "$2"' "$folder" "$cache" \
        "$scratch/$name.report" >> "$scratch/$name-floor"
}

# instructions HOST FORM...: callgrind's count of HOST's second scan in FORM.
instructions() {
    program="$1"
    shift
    cache="$scratch/callgrind.cache"
    rm -f "$cache"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$@" --cache "$cache" "$folder" \
        > /dev/null 2>&1 || true
    valgrind --tool=callgrind --callgrind-out-file="$scratch/second.out" "$program" "$@" --cache "$cache" \
        "$folder" > /dev/null 2>&1 || true
    awk '/^summary:/ {print $2}' "$scratch/second.out"
}

hosts="after"
[ -z "$baseline" ] || hosts="before after"
for each in $hosts; do
    for form in json text; do
        for file in first second floor; do : > "$scratch/$each-$form-$file"; done
    done
done
run=0
while [ "$run" -lt "$runs" ]; do
    for each in $hosts; do
        program="$host"
        [ "$each" = after ] || program="$baseline"
        scans "$each-json" "$program" --json
        scans "$each-text" "$program"
    done
    run=$((run + 1))
done

counted=""
command -v valgrind > /dev/null && counted=yes
echo "| $count copies with \`--cache\` | First scan | Second scan, files unchanged | Second over first (goal <= 0.1) | Floor | Second over floor |${counted:+ Instructions of the second scan |}"
echo "|---|---:|---:|---:|---:|---:|${counted:+---:|}"
for each in $hosts; do
    program="$host" label="This host"
    [ "$each" = after ] || { program="$baseline"; label="Before"; }
    for form in json text; do
        flag=""
        [ "$form" = text ] || flag="--json"
        first="$(value "$scratch/$each-$form-first" 1)" second="$(value "$scratch/$each-$form-second" 1)"
        ratio="$(awk -v a="$second" -v b="$first" 'BEGIN {printf "%.3f (%s)", a / b, a / b <= 0.1 ? "met" : "not met"}')"
        count_cell=""
        # shellcheck disable=SC2086
        [ -z "$counted" ] || count_cell=" $(instructions "$program" $flag) |"
        echo "| $label, ${flag:-text report} | $(median "$scratch/$each-$form-first" 1 " s" 3) | $(median "$scratch/$each-$form-second" 1 " s" 3) | $ratio | $(median "$scratch/$each-$form-floor" 1 " s" 3) | $(over "$second" "$(value "$scratch/$each-$form-floor" 1)") |$count_cell"
    done
done
rm -rf "$folder"
