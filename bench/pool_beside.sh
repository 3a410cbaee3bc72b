#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The pool beside another build's lumo-host, in the same run: the pool and --in-process on N
# copies of the module (wall time, the summed and the largest resident size of all the
# host's processes), and a second scan with --cache beside the first, --json and the text
# report. Both hosts' commands run interleaved, RUNS times each; median (lowest to highest).
#   bench/pool_beside.sh BEFORE_HOST HOST MODULE SCRATCH [RUNS]
set -eu
before="$1" after="$2" module="$3" scratch="$4" runs="${5:-5}"
mkdir -p "$scratch"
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
wall() {
    start="$(date +%s.%N)"
    "$@" > /dev/null 2>&1 || true
    end="$(date +%s.%N)"
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}
median() {
    sort -n -k"$2" "$1" | awk -v c="$2" -v unit="$3" '{v[NR] = $c} END {
        printf "%.2f%s (%.2f to %.2f)", v[int((NR + 1) / 2)], unit, v[1], v[NR]
    }'
}
value() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }
copies() {
    folder="$scratch/copies-$1"; rm -rf "$folder"; mkdir -p "$folder"; index=0
    while [ "$index" -lt "$1" ]; do cp "$module" "$folder/libCopy$index.so"; index=$((index + 1)); done
    echo "$folder"
}
for n in 1 100 1000; do
    folder="$(copies "$n")"
    for f in bpool apool binproc ainproc; do : > "$scratch/$f"; done
    run=0
    while [ "$run" -lt "$runs" ]; do
        measure "$before" --json "$folder" >> "$scratch/bpool"
        measure "$after" --json "$folder" >> "$scratch/apool"
        measure "$before" --json --in-process "$folder" >> "$scratch/binproc"
        measure "$after" --json --in-process "$folder" >> "$scratch/ainproc"
        run=$((run + 1))
    done
    for h in b a; do
        ratio="$(awk -v a="$(value "$scratch/${h}pool" 1)" -v b="$(value "$scratch/${h}inproc" 1)" 'BEGIN {printf "%.2f", a / b}')"
        echo "N=$n $h pool $(median "$scratch/${h}pool" 1 " s") inproc $(median "$scratch/${h}inproc" 1 " s") ratio $ratio mem $(value "$scratch/${h}pool" 2) MB (largest $(value "$scratch/${h}pool" 3) MB) inproc-mem $(value "$scratch/${h}inproc" 2) MB"
    done
done
folder="$scratch/copies-1000"
for f in bfirst bsecond btext afirst asecond atext; do : > "$scratch/$f"; done
run=0
while [ "$run" -lt "$runs" ]; do
    for h in b a; do
        host="$before"; [ $h = a ] && host="$after"
        rm -f "$scratch/reports.cache"
        wall "$host" --json --cache "$scratch/reports.cache" "$folder" >> "$scratch/${h}first"
        wall "$host" --json --cache "$scratch/reports.cache" "$folder" >> "$scratch/${h}second"
        wall "$host" --cache "$scratch/reports.cache" "$folder" >> "$scratch/${h}text"
    done
    run=$((run + 1))
done
for h in b a; do
    echo "cache $h first $(median "$scratch/${h}first" 1 " s") second $(median "$scratch/${h}second" 1 " s") text-second $(median "$scratch/${h}text" 1 " s") ratio $(awk -v a="$(value "$scratch/${h}second" 1)" -v b="$(value "$scratch/${h}first" 1)" 'BEGIN {printf "%.2f", a / b}') text-ratio $(awk -v a="$(value "$scratch/${h}text" 1)" -v b="$(value "$scratch/${h}first" 1)" 'BEGIN {printf "%.2f", a / b}')"
done
rm -rf "$scratch"/copies-*
