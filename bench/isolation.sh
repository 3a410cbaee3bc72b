#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# What isolation costs with the fork server: lumo-host on copies of the module out of
# process (a child per file, --jobs at once, and --jobs 1) beside --in-process on the same files;
# the peak memory of all the host's processes together; --validate --level 3 serial and in
# parallel; a second scan with --cache beside the first; instructions of one child. The
# commands of a row run interleaved, RUNS times each; a cell is the median, the lowest and
# highest in brackets. Prints a Markdown section.
#   bench/isolation.sh HOST MODULE SCRATCH [RUNS] [BASELINE_HOST]
# BASELINE_HOST, when given, is another build's lumo-host, measured beside (as "before").
set -eu
host="$1" module="$2" scratch="$3" runs="${4:-5}" baseline="${5:-}"
mkdir -p "$scratch"

# The wall time, the peak of the summed resident size of every process in the command's
# session and that of its largest process, in MB, sampled every 10 ms: "SECONDS MB MB".
measure() {
    setsid "$@" > /dev/null 2>&1 &
    leader=$!
    peak=0
    largest=0
    start="$(date +%s.%N)"
    while kill -0 "$leader" 2>/dev/null; do
        set -- $(awk -v sid="$leader" '$6 == sid {sum += $24; if ($24 > most) most = $24} END {print sum + 0, most + 0}' \
            /proc/[0-9]*/stat 2>/dev/null || echo 0 0)
        [ "$1" -gt "$peak" ] && peak="$1"
        [ "$2" -gt "$largest" ] && largest="$2"
        sleep 0.01
    done
    end="$(date +%s.%N)"
    wait "$leader" || true
    awk -v s="$start" -v e="$end" -v p="$peak" -v l="$largest" -v page="$(getconf PAGESIZE)" \
        'BEGIN {printf "%.3f %.0f %.0f\n", e - s, p * page / 1048576, l * page / 1048576}'
}

# Wall time only, without sampling: "SECONDS".
wall() {
    start="$(date +%s.%N)"
    "$@" > /dev/null 2>&1 || true
    end="$(date +%s.%N)"
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}

# median FILE COLUMN: "M (L to H)" over the column's values.
median() {
    sort -n -k"$2" "$1" | awk -v c="$2" -v unit="$3" '{v[NR] = $c} END {
        printf "%.2f%s (%.2f to %.2f)", v[int((NR + 1) / 2)], unit, v[1], v[NR]
    }'
}
value() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }

copies() {
    folder="$scratch/copies-$1"
    rm -rf "$folder"
    mkdir -p "$folder"
    index=0
    while [ "$index" -lt "$1" ]; do
        cp "$module" "$folder/libCopy$index.so"
        index=$((index + 1))
    done
    echo "$folder"
}

cores="$(nproc)"
echo "### A child per file, from the fork server"
echo
echo "lumo-host out of process, a child per file forked by its fork server (\`--jobs\` left to its default, the"
echo "$cores cores this process may use), with \`--jobs 1\` (one child at a time), and"
echo "\`--in-process\`, on the same N copies of the module; the rows' commands interleaved,"
echo "$runs runs each, the median with the lowest and highest in brackets. Memory is the peak"
echo "of the resident sizes of all the host's processes summed, and of its largest process,"
echo "sampled every 10 ms (medians)."
[ -z "$baseline" ] || echo "\"Before\" is the host of the tree before the pool, in the same run."
echo
if [ -n "$baseline" ]; then
    echo "| N | Pool | --jobs 1 | Before (a child per file) | --in-process | Pool over in-process (goal) | Memory: pool (largest process), in-process |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
else
    echo "| N | Pool | --jobs 1 | --in-process | Pool over in-process (goal) | Memory: pool (largest process), in-process |"
    echo "|---:|---:|---:|---:|---:|---:|"
fi
for n in 1 100 1000; do
    folder="$(copies "$n")"
    : > "$scratch/pool" ; : > "$scratch/serial" ; : > "$scratch/inproc" ; : > "$scratch/before"
    run=0
    while [ "$run" -lt "$runs" ]; do
        measure "$host" --json "$folder" >> "$scratch/pool"
        measure "$host" --json --in-process "$folder" >> "$scratch/inproc"
        wall "$host" --json --jobs 1 "$folder" >> "$scratch/serial"
        [ -z "$baseline" ] || wall "$baseline" --json "$folder" >> "$scratch/before"
        run=$((run + 1))
    done
    goal=1.0
    [ "$n" = 1 ] && goal=1.5
    ratio="$(awk -v a="$(value "$scratch/pool" 1)" -v b="$(value "$scratch/inproc" 1)" -v g="$goal" \
        'BEGIN {printf "%.2f (<= %s, %s)", a / b, g, a / b <= g ? "met" : "not met"}')"
    memory="$(value "$scratch/pool" 2) MB (largest $(value "$scratch/pool" 3) MB), $(value "$scratch/inproc" 2) MB"
    before=""
    [ -z "$baseline" ] || before=" $(median "$scratch/before" 1 " s") |"
    echo "| $n | $(median "$scratch/pool" 1 " s") | $(median "$scratch/serial" 1 " s") |$before $(median "$scratch/inproc" 1 " s") | $ratio | $memory |"
    [ "$n" = 1000 ] || rm -rf "$folder"
done
echo

# A second scan of unchanged files, through the cache, beside the first.
folder="$scratch/copies-1000"
: > "$scratch/first" ; : > "$scratch/second"
run=0
while [ "$run" -lt "$runs" ]; do
    rm -f "$scratch/reports.cache"
    wall "$host" --json --cache "$scratch/reports.cache" "$folder" >> "$scratch/first"
    wall "$host" --json --cache "$scratch/reports.cache" "$folder" >> "$scratch/second"
    run=$((run + 1))
done
echo "| 1,000 copies with \`--cache\` | First scan | Second scan, files unchanged | Ratio (goal) |"
echo "|---|---:|---:|---:|"
echo "| lumo-host --json | $(median "$scratch/first" 1 " s") | $(median "$scratch/second" 1 " s") | $(awk -v a="$(value "$scratch/second" 1)" -v b="$(value "$scratch/first" 1)" 'BEGIN {printf "%.2f (<= 0.1, %s)", a / b, a / b <= 0.1 ? "met" : "not met"}') |"
echo
rm -rf "$folder"

# The validator: the checks one after another, and W at a time.
: > "$scratch/vserial" ; : > "$scratch/vparallel" ; : > "$scratch/vbefore"
run=0
while [ "$run" -lt "$runs" ]; do
    wall "$host" --validate --level 3 --jobs 1 "$module" >> "$scratch/vserial"
    wall "$host" --validate --level 3 "$module" >> "$scratch/vparallel"
    [ -z "$baseline" ] || wall "$baseline" --validate --level 3 "$module" >> "$scratch/vbefore"
    run=$((run + 1))
done
echo "| \`--validate --level 3\` on the module | Seconds |"
echo "|---|---:|"
[ -z "$baseline" ] || echo "| Before (serial) | $(median "$scratch/vbefore" 1 " s") |"
echo "| --jobs 1 (serial) | $(median "$scratch/vserial" 1 " s") |"
echo "| Parallel (default jobs) | $(median "$scratch/vparallel" 1 " s") |"
awk -v a="$(value "$scratch/vparallel" 1)" -v b="$(value "$scratch/vserial" 1)" \
    'BEGIN {printf "| Parallel over serial (goal <= 0.6) | %.2f, %s |\n", a / b, a / b <= 0.6 ? "met" : "not met"}'
echo

# Instructions of one child, all of its process (callgrind, repeatable).
if command -v valgrind > /dev/null; then
    child() {
        rm -f "$scratch"/child.*.out
        valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$scratch/child.%p.out" \
            "$1" --json --jobs 1 "$module" > /dev/null 2>&1 || true
        cat "$scratch"/child.*.out | awk '/^summary:/ {sum += $2} END {print sum + 0}'
    }
    echo "| One file out of process (\`--jobs 1\` on the module, every process), instructions | Count |"
    echo "|---|---:|"
    [ -z "$baseline" ] || echo "| Before (QApplication torn down at exit) | $(child "$baseline") |"
    echo "| Now (std::exit once the report is out) | $(child "$host") |"
    echo
fi
