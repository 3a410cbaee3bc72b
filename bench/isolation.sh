#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# What isolation costs with the fork server: lumo-host on copies of the module out of
# process (a child per file, --jobs at once, and --jobs 1) beside --in-process on the same
# files; the peak memory of all the host's processes together; --validate --level 3 serial
# and in parallel; a second scan with --cache beside the first; 10,000 and 100,000 empty
# files; instructions of one file over every process. The commands of a row run interleaved,
# RUNS times each (the empty files EMPTY_RUNS times, memory apart MEMORY_RUNS times); a cell
# is the median, the lowest and highest in brackets. Prints a Markdown section and, when
# SUMMARY names a file, appends the headline ratios to it (key=value). HANG_PLUGIN, when it
# names the test fixture that hangs in GetWidget, adds the memory of a run held at its widest.
#   bench/isolation.sh HOST MODULE SCRATCH [RUNS] [BASELINE_HOST]
# BASELINE_HOST, when given, is another build's lumo-host (the pool of workers), measured beside.
set -eu
host="$1" module="$2" scratch="$3" runs="${4:-5}" baseline="${5:-}"
empty_runs="${EMPTY_RUNS:-3}" memory_runs="${MEMORY_RUNS:-3}"
mkdir -p "$scratch"
. "$(dirname "$0")/bench_common.sh"

# ratio A B GOAL: "A/B (<= GOAL, met)".
ratio() {
    awk -v a="$1" -v b="$2" -v g="$3" 'BEGIN {printf "%.2f (<= %s, %s)", a / b, g, a / b <= g ? "met" : "not met"}'
}
memory() { echo "$(value "$1" 2) / $(value "$1" 3) MB ($(value "$1" 4))"; }

cores="$(nproc)"
echo "lumo-host out of process, a child per file forked by its fork server (\`--jobs\` left to its default, the"
echo "$cores cores this process may use), with \`--jobs 1\` (one child at a time), and \`--in-process\`, on the"
echo "same N copies of the module; the rows' commands interleaved, $runs runs each, the median with the lowest and"
echo "highest in brackets.${baseline:+ \"Pool\" is the host of the tree before the engine (its pool of long-lived workers), in the same run.}"
echo "Memory, in $memory_runs runs of its own (sampling slows what it samples: reading a process's smaps_rollup"
echo "contends with its forks): the peaks of the summed resident sizes (RSS, a page shared by the server and its"
echo "children counted in each) and of the summed proportional sizes (PSS, from /proc/PID/smaps_rollup: a shared"
echo "page divided among those that map it) of all the host's processes, and in brackets the largest process,"
echo "sampled every 10 ms (medians; a run of tens of milliseconds is sampled a few times only)."
echo
if [ -n "$baseline" ]; then
    echo "| N | Fork server | --jobs 1 | Pool | --in-process | Server over in-process (goal) | Pool over in-process | Memory RSS / PSS: server, pool, in-process | Server's memory over in-process's, PSS (RSS) (goal) |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
else
    echo "| N | Fork server | --jobs 1 | --in-process | Server over in-process (goal) | Memory RSS / PSS: server, in-process | Server's memory over in-process's, PSS (RSS) (goal) |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
fi
for n in 1 100 1000; do
    folder="$(copies "$n")"
    for file in server serial inproc pool mserver minproc mpool; do : > "$scratch/$file"; done
    run=0
    while [ "$run" -lt "$runs" ]; do
        wall "$host" --json "$folder" >> "$scratch/server"
        wall "$host" --json --in-process "$folder" >> "$scratch/inproc"
        [ -z "$baseline" ] || wall "$baseline" --json "$folder" >> "$scratch/pool"
        wall "$host" --json --jobs 1 "$folder" >> "$scratch/serial"
        run=$((run + 1))
    done
    run=0
    while [ "$run" -lt "$memory_runs" ]; do
        measure "$host" --json "$folder" >> "$scratch/mserver"
        measure "$host" --json --in-process "$folder" >> "$scratch/minproc"
        [ -z "$baseline" ] || measure "$baseline" --json "$folder" >> "$scratch/mpool"
        run=$((run + 1))
    done
    goal=1.0
    [ "$n" = 1 ] && goal=1.5
    server="$(value "$scratch/server" 1)" inproc="$(value "$scratch/inproc" 1)"
    spss="$(value "$scratch/mserver" 3)" ipss="$(value "$scratch/minproc" 3)"
    memratio="$(ratio "$spss" "$ipss" 1.0) ($(over "$(value "$scratch/mserver" 2)" "$(value "$scratch/minproc" 2)"))"
    if [ -n "$baseline" ]; then
        echo "| $n | $(median "$scratch/server" 1 " s") | $(median "$scratch/serial" 1 " s") | $(median "$scratch/pool" 1 " s") | $(median "$scratch/inproc" 1 " s") | $(ratio "$server" "$inproc" "$goal") | $(over "$(value "$scratch/pool" 1)" "$inproc") | $(memory "$scratch/mserver"), $(memory "$scratch/mpool"), $(memory "$scratch/minproc") | $memratio |"
    else
        echo "| $n | $(median "$scratch/server" 1 " s") | $(median "$scratch/serial" 1 " s") | $(median "$scratch/inproc" 1 " s") | $(ratio "$server" "$inproc" "$goal") | $(memory "$scratch/mserver"), $(memory "$scratch/minproc") | $memratio |"
    fi
    if [ -n "${SUMMARY:-}" ]; then
        echo "isolation.$n=$(ratio "$server" "$inproc" "$goal")" >> "$SUMMARY"
        [ "$n" != 1000 ] || echo "memory.1000=$memratio" >> "$SUMMARY"
    fi
    [ "$n" = 1000 ] || rm -rf "$folder"
done
echo

# The memory of a run at its widest, held still: a child for each core, each hanging in the
# plug-in's GetWidget (HANG_PLUGIN, the test fixture that does), all sampled at once, which
# the sampler above cannot do with children that live a few milliseconds.
if [ -n "${HANG_PLUGIN:-}" ] && [ -f "$HANG_PLUGIN" ]; then
    hang="$(copies "$cores" "$HANG_PLUGIN" "$scratch/hanging")"
    : > "$scratch/held"
    run=0
    while [ "$run" -lt "$memory_runs" ]; do
        setsid "$host" --json --timeout 3 "$hang" > /dev/null 2>&1 &
        leader=$!
        sleep 1.5
        for process in $(ps -eo pid=,sid= | awk -v sid="$leader" '$2 == sid {print $1}'); do
            cat "/proc/$process/smaps_rollup" 2>/dev/null | awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r + 0, p + 0}'
        done | awk '{r += $1; p += $2; n++} END {printf "%d %.0f %.0f\n", n, r / 1024, p / 1024}' >> "$scratch/held"
        wait "$leader" || true
        run=$((run + 1))
    done
    rm -rf "$hang"
    echo "| $cores children at once, each hanging in the plug-in ($memory_runs runs, medians) | Processes | RSS summed | PSS summed |"
    echo "|---|---:|---:|---:|"
    echo "| All of the host's processes | $(value "$scratch/held" 1) | $(value "$scratch/held" 2) MB | $(value "$scratch/held" 3) MB |"
    echo
fi

# A second scan of unchanged files, through the cache, beside the first.
folder="$scratch/copies-1000"
: > "$scratch/first" ; : > "$scratch/second" ; : > "$scratch/pfirst" ; : > "$scratch/psecond"
run=0
while [ "$run" -lt "$runs" ]; do
    cached_scans "$host" "$folder" "$scratch/first" "$scratch/second"
    [ -z "$baseline" ] || cached_scans "$baseline" "$folder" "$scratch/pfirst" "$scratch/psecond"
    run=$((run + 1))
done
echo "| 1,000 copies with \`--cache\`, \`--json\` | First scan | Second scan, files unchanged | Ratio (goal) |"
echo "|---|---:|---:|---:|"
echo "| Fork server | $(median "$scratch/first" 1 " s") | $(median "$scratch/second" 1 " s") | $(ratio "$(value "$scratch/second" 1)" "$(value "$scratch/first" 1)" 0.1) |"
[ -z "$baseline" ] || echo "| Pool | $(median "$scratch/pfirst" 1 " s") | $(median "$scratch/psecond" 1 " s") | $(ratio "$(value "$scratch/psecond" 1)" "$(value "$scratch/pfirst" 1)" 0.1) |"
echo
rm -rf "$folder"

# The validator: the checks one after another, and at once.
: > "$scratch/vserial" ; : > "$scratch/vparallel" ; : > "$scratch/vpool"
run=0
while [ "$run" -lt "$runs" ]; do
    wall "$host" --validate --level 3 --jobs 1 "$module" >> "$scratch/vserial"
    wall "$host" --validate --level 3 "$module" >> "$scratch/vparallel"
    [ -z "$baseline" ] || wall "$baseline" --validate --level 3 "$module" >> "$scratch/vpool"
    run=$((run + 1))
done
echo "| \`--validate --level 3\` on the module | Seconds |"
echo "|---|---:|"
echo "| Fork server, --jobs 1 (serial) | $(median "$scratch/vserial" 1 " s") |"
echo "| Fork server, default jobs | $(median "$scratch/vparallel" 1 " s") |"
[ -z "$baseline" ] || echo "| Pool, default jobs | $(median "$scratch/vpool" 1 " s") |"
awk -v a="$(value "$scratch/vparallel" 1)" -v b="$(value "$scratch/vserial" 1)" \
    'BEGIN {printf "| Parallel over serial (goal <= 0.6) | %.2f, %s |\n", a / b, a / b <= 0.6 ? "met" : "not met"}'
echo

# Many files: the time per file at 100,000 beside that at 10,000.
: > "$scratch/e10" ; : > "$scratch/e100" ; : > "$scratch/pe10" ; : > "$scratch/pe100"
small="$(empties 10000)"
large="$(empties 100000)"
run=0
while [ "$run" -lt "$empty_runs" ]; do
    wall "$host" --json "$small" >> "$scratch/e10"
    wall "$host" --json "$large" >> "$scratch/e100"
    if [ -n "$baseline" ]; then
        wall "$baseline" --json "$small" >> "$scratch/pe10"
        wall "$baseline" --json "$large" >> "$scratch/pe100"
    fi
    run=$((run + 1))
done
perfile() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a * 1000 / b}'; }
echo "| Empty files, \`--json\` ($empty_runs runs) | 10,000 | 100,000 | Per file at 100,000 over per file at 10,000 (goal) |"
echo "|---|---:|---:|---:|"
s="$(value "$scratch/e10" 1)" l="$(value "$scratch/e100" 1)"
echo "| Fork server | $(median "$scratch/e10" 1 " s"), $(perfile "$s" 10000) ms a file | $(median "$scratch/e100" 1 " s"), $(perfile "$l" 100000) ms a file | $(ratio "$(perfile "$l" 100000)" "$(perfile "$s" 10000)" 1.2) |"
if [ -n "$baseline" ]; then
    s="$(value "$scratch/pe10" 1)" l="$(value "$scratch/pe100" 1)"
    echo "| Pool | $(median "$scratch/pe10" 1 " s"), $(perfile "$s" 10000) ms a file | $(median "$scratch/pe100" 1 " s"), $(perfile "$l" 100000) ms a file | $(ratio "$(perfile "$l" 100000)" "$(perfile "$s" 10000)" 1.2) |"
fi
[ -z "${SUMMARY:-}" ] || echo "empty.ratio=$(ratio "$(perfile "$(value "$scratch/e100" 1)" 100000)" "$(perfile "$(value "$scratch/e10" 1)" 10000)" 1.2)" >> "$SUMMARY"
echo
rm -rf "$small" "$large"

# Instructions of one file, all of its processes (callgrind, repeatable).
if command -v valgrind > /dev/null; then
    child() {
        rm -f "$scratch"/child.*.out
        valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$scratch/child.%p.out" \
            "$1" --json --jobs 1 "$module" > /dev/null 2>&1 || true
        cat "$scratch"/child.*.out | awk '/^summary:/ {sum += $2} END {print sum + 0}'
    }
    echo "| One file out of process (\`--jobs 1\` on the module, every process), instructions | Count |"
    echo "|---|---:|"
    [ -z "$baseline" ] || echo "| Pool | $(child "$baseline") |"
    echo "| Fork server | $(child "$host") |"
    echo
fi
