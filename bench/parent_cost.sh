#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The parent's share of each file: callgrind on lumo-host's own process alone (its fork
# server, supervisors and children run natively: --trace-children=no) inspecting N copies of
# the module with --json and --jobs JOBS, RUNS times. Prints a Markdown table of the parent's
# instructions a file for each HOST given (a host of another commit beside this one's), and
# of the functions that take them (inclusive, a file each, the median run). The count moves
# a little with how the children and the slowed parent interleave: each run says how many
# times the parent waited (its calls of poll).
#   bench/parent_cost.sh MODULE SCRATCH N JOBS RUNS NAME=HOST [NAME=HOST ...]
set -eu
module="$1" scratch="$2" n="$3" jobs="$4" runs="$5"
shift 5
mkdir -p "$scratch"
. "$(dirname "$0")/bench_common.sh"

# The functions shown, as callgrind_annotate names them, each with its row's words.
functions=':main|the whole run (its start and end included)
:LumoPluginHost::ChildEngine::run(|the engine: starting items, waiting, reading, deciding, and the settling below
ChildProtocol::Outcome const&)#|of which each outcome settled: the scanner'"'"'s verdict, the host'"'"'s report
:LumoPluginHost::(anonymous namespace)::Run::launch(|an item sent to the fork server (its message, its pipes)
:LumoPluginHost::(anonymous namespace)::Run::readProtocol(|the protocol read from the pipe
:LumoPluginHost::ChildProtocol::decide(|the protocol read line by line, the result decoded
:LumoPluginHost::ChildEngine::pluginReadable(|the folders a plug-in'"'"'s child reads (its run path)
:LumoPluginHost::ElfFile::read(|of which the ELF file read
:LumoPluginHost::ScanOutcome::decodeResult(|the result taken apart (the scanner)
:LumoHost::InspectCommand::reportOf(|the report read from the child'"'"'s (the host)
:LumoHost::InspectionReports::write(|the report written (the host)
:LumoHost::PluginSearch::find(|the files found (the host)'

folder="$(copies "$n")"
: > "$scratch/parent-rows"
for named in "$@"; do
    name="${named%%=*}" host="${named#*=}"
    : > "$scratch/parent-totals"
    run=0
    while [ "$run" -lt "$runs" ]; do
        out="$scratch/parent.$run.out"
        valgrind --tool=callgrind --trace-children=no --callgrind-out-file="$out" \
            "$host" --json --jobs "$jobs" "$folder" > /dev/null 2>&1 || true
        callgrind_annotate --inclusive=yes --threshold=100 "$out" > "$scratch/parent.$run.inclusive" 2>/dev/null
        callgrind_annotate --tree=calling --threshold=100 "$out" > "$scratch/parent.$run.tree" 2>/dev/null
        total="$(awk '/^summary:/ {print $2}' "$out")"
        # Every call of poll, whichever function the compiler left it in.
        waits="$(awk '/^ .*>   .*[:]poll \(/ {s = $0; sub(/.*[:]poll \(/, "", s); sub(/x\).*/, "", s); gsub(",", "", s); n += s}
            END {print n + 0}' "$scratch/parent.$run.tree")"
        echo "$total $run ${waits:-0}" >> "$scratch/parent-totals"
        run=$((run + 1))
    done
    chosen="$(sort -n -k1 "$scratch/parent-totals" | awk '{v[NR] = $2} END {print v[int((NR + 1) / 2)]}')"
    echo "$name|$(sort -n -k1 "$scratch/parent-totals" | awk -v n="$n" '{t[NR] = $1; w[NR] = $3}
        END {m = int((NR + 1) / 2); printf "%.0f|%.0f|%.0f|%s", t[m] / n, t[1] / n, t[NR] / n, w[m]}')" \
        >> "$scratch/parent-rows"
    echo "$functions" | while IFS='|' read -r function words; do
        awk -v f="$function" -v n="$n" 'index($0, f) && !done {c = $1; gsub(",", "", c); printf "%.0f\n", c / n; done = 1}
            END {if (!done) print "0"}' "$scratch/parent.$chosen.inclusive"
    done > "$scratch/parent-functions.$name"
    rm -f "$scratch"/parent.*.out "$scratch"/parent.*.inclusive "$scratch"/parent.*.tree
done
rm -rf "$folder"

echo "| lumo-host's own process, $n copies, \`--json --jobs $jobs\` ($runs runs) | Instructions a file, median (lowest to highest) | Waits (poll) in the median run |"
echo "|---|---:|---:|"
while IFS='|' read -r name median low high waits; do
    echo "| $name | $median ($low to $high) | $waits |"
done < "$scratch/parent-rows"
echo
header="| Function, inclusive, a file (the median run) |"
rule="|---|"
for named in "$@"; do
    header="$header ${named%%=*} |"
    rule="$rule---:|"
done
echo "$header"
echo "$rule"
echo "$functions" | awk -F'|' '{print NR "|" $1 "|" $2}' | while IFS='|' read -r index function words; do
    shown="${function#:}"
    case "$function" in
    :*) row="| \`${shown%(}\`: $words |" ;;
    *) row="| $words |" ;;
    esac
    for named in "$@"; do
        row="$row $(sed -n "${index}p" "$scratch/parent-functions.${named%%=*}") |"
    done
    echo "$row"
done
echo
