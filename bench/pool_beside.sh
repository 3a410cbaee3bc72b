#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Two builds' lumo-host side by side in the same run (the pool of workers before the engine
# and the fork server, say): each out of process and --in-process on N copies of the module
# (wall time; the summed resident and proportional sizes of all the host's processes, and
# the largest), and a second scan with --cache beside the first, --json and the text report.
# Both hosts' commands run interleaved, RUNS times each; median (lowest to highest).
#   bench/pool_beside.sh BEFORE_HOST HOST MODULE SCRATCH [RUNS]
set -eu
before="$1" after="$2" module="$3" scratch="$4" runs="${5:-5}"
mkdir -p "$scratch"
. "$(dirname "$0")/bench_common.sh"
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
        ratio="$(over "$(value "$scratch/${h}pool" 1)" "$(value "$scratch/${h}inproc" 1)")"
        echo "N=$n $h pool $(median "$scratch/${h}pool" 1 " s") inproc $(median "$scratch/${h}inproc" 1 " s") ratio $ratio mem $(value "$scratch/${h}pool" 2) MB RSS, $(value "$scratch/${h}pool" 3) MB PSS (largest $(value "$scratch/${h}pool" 4) MB) inproc-mem $(value "$scratch/${h}inproc" 2) MB RSS, $(value "$scratch/${h}inproc" 3) MB PSS"
    done
done
folder="$scratch/copies-1000"
for f in bfirst bsecond btext afirst asecond atext; do : > "$scratch/$f"; done
run=0
while [ "$run" -lt "$runs" ]; do
    for h in b a; do
        host="$before"; [ $h = a ] && host="$after"
        cached_scans "$host" "$folder" "$scratch/${h}first" "$scratch/${h}second"
        wall "$host" --cache "$scratch/reports.cache" "$folder" >> "$scratch/${h}text"
    done
    run=$((run + 1))
done
for h in b a; do
    echo "cache $h first $(median "$scratch/${h}first" 1 " s") second $(median "$scratch/${h}second" 1 " s") text-second $(median "$scratch/${h}text" 1 " s") ratio $(over "$(value "$scratch/${h}second" 1)" "$(value "$scratch/${h}first" 1)") text-ratio $(over "$(value "$scratch/${h}text" 1)" "$(value "$scratch/${h}first" 1)")"
done
rm -rf "$scratch"/copies-*
