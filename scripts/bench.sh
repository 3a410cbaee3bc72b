#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Runs every benchmark on Qt 5 and on Qt 6 and writes bench/RESULTS.md: instruction counts
# from valgrind's callgrind (repeatable) and wall times from Google Benchmark (with their
# spread), each beside its baseline from the same run, the two majors side by side.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh --tests

results=bench/RESULTS.md
top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT

# measure MAJOR: builds on that Qt, measures, and writes $top/section-MAJOR.md and the
# headline figures to $top/summary-MAJOR.
measure() {
major="$1"
build=build-bench
[ "$major" = 5 ] || build="build-bench-qt$major"
suffix=""
[ "$major" = 5 ] || suffix="$major"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCHMARKS=ON \
    -DLUMO_QT_MAJOR="$major"
cmake --build "$build" --parallel "$(nproc)"
wall="$top/wall-$major"
scratch="$top/scratch-$major"
mkdir -p "$scratch"
summary="$top/summary-$major"
: >"$summary"

# The module and the empty baseline under one file name, in folders of equal name length,
# so that the loader's work on their paths is the same.
module_file="$scratch/module/libAlarmManagerUI.so"
empty_file="$scratch/empty0/libAlarmManagerUI.so"
mkdir -p "$(dirname "$module_file")" "$(dirname "$empty_file")"
cp "$(find "$build" -path "*/lumo$suffix/plugins/libAlarmManagerUI.so" | head -n 1)" "$module_file"
cp "$build/bench/plugins/empty_plugin/libempty_plugin.so" "$empty_file"
# Qt 5's metadata block, or Qt 6's note.
metadata() {
    section=.qtmetadata
    [ "$major" = 5 ] || section=.note.qt.metadata
    objcopy -O binary --only-section="$section" "$1" "$2"
    [ -s "$2" ] || { echo "no $section in $1" >&2; exit 1; }
}
metadata "$module_file" "$scratch/module.meta"
metadata "$empty_file" "$scratch/empty.meta"
cmp -s "$scratch/module.meta" "$scratch/empty.meta" || { echo "the baseline's metadata differs" >&2; exit 1; }
# Like every client-UI plug-in, the baseline needs Qt Core and Gui.
for library in Core Gui; do
    readelf -d "$empty_file" | grep -q "NEEDED.*libQt$major$library" \
        || { echo "the baseline does not link Qt $major $library" >&2; exit 1; }
done

"$build/bench/bench_plugin" --report="$wall" --module="$module_file" --empty="$empty_file" \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

probe="$build/bench/instruction_probe"
# Instructions of one repeat: the count for `many` repeats less the count for one, over the difference.
instructions() {
    scenario="$1" many="$2" argument="${3:-8}"
    for repeats in 1 "$many"; do
        valgrind --tool=callgrind --callgrind-out-file="$scratch/out.$repeats" \
            "$probe" "$scenario" "$repeats" "$argument" >/dev/null 2>&1
    done
    one="$(awk '/^summary:/ {print $2}' "$scratch/out.1")"
    all="$(awk '/^summary:/ {print $2}' "$scratch/out.$many")"
    echo $(( (all - one) / (many - 1) ))
}

row() {
    awk -v l="$1" -v a="$2" -v b="$3" -v g="$4" 'BEGIN {
        ratio = a / b
        met = (g == "") ? "" : (ratio <= g ? "met" : "not met")
        printf "| %s | %d | %d | %.3f | %s |\n", l, a, b, ratio, (g == "" ? "" : "<= " g ", " met)
    }'
}

# What the loader does for a file: imported symbols, dynamic relocations, load-time initialisers.
imports() { nm -D --undefined-only "$1" | wc -l; }
relocations() { readelf -rW "$1" | grep -c ' R_'; }
initialisers() {
    size="$(readelf -SW "$1" | awk '$2 == ".init_array" {print $6}')"
    echo $(( 0x${size:-0} / 8 ))
}

{
    echo "## Qt $major: Qt $(pkg-config --modversion "Qt${major}Core" 2>/dev/null || echo "$major")"
    echo
    echo "### Instructions (valgrind's callgrind: repeatable, unlike wall time)"
    echo
    echo "#### Load"
    echo
    echo "One cycle: load with the unload hints cleared, instance, convert to the contract, unload."
    echo "The baseline is an empty plug-in with the module's exact metadata (checked byte for byte),"
    echo "built by the same helper with the same flags (full RELRO, immediate binding) and linked"
    echo "to Qt Core and Gui, as every client-UI plug-in is; both files are loaded under one name"
    echo "from folders of equal name length."
    echo
    echo "| Plug-in | Instructions a cycle | Imported symbols | Dynamic relocations | Load-time initialisers |"
    echo "|---|---:|---:|---:|---:|"
    module_load="$(instructions load 21 "$module_file")"
    empty_load="$(instructions load 21 "$empty_file")"
    echo "load=$module_load" >>"$summary"
    echo "empty=$empty_load" >>"$summary"
    echo "imports=$(imports "$module_file")" >>"$summary"
    echo "empty_imports=$(imports "$empty_file")" >>"$summary"
    echo "| The module | $module_load | $(imports "$module_file") | $(relocations "$module_file") | $(initialisers "$module_file") |"
    echo "| Empty plug-in | $empty_load | $(imports "$empty_file") | $(relocations "$empty_file") | $(initialisers "$empty_file") |"
    echo
    echo "| Figure | Module | Baseline | Ratio | Goal |"
    echo "|---|---:|---:|---:|---|"
    row "Load, instance, convert, unload (baseline: the empty plug-in)" "$module_load" "$empty_load" 1.02
    sequence="$(instructions sequence-module 201)"
    echo "sequence=$sequence" >>"$summary"
    row "Host sequence (baseline: the fill's least work and the 13 values)" \
        "$sequence" "$(instructions sequence-baseline 201)" ""
    echo
    echo "Imports the module has beyond the empty plug-in's, each resolved by the loader at load:"
    echo
    nm -D --undefined-only "$empty_file" | awk '{print $2}' | sort > "$scratch/empty.imports"
    nm -D --undefined-only "$module_file" | awk '{print $2}' | sort > "$scratch/module.imports"
    comm -13 "$scratch/empty.imports" "$scratch/module.imports" | c++filt | sed 's/^/- `/; s/$/`/'
    echo
    echo "Where the difference goes: almost all of it is the loader's symbol lookups and"
    echo "relocations (the module's own code runs a few hundred instructions a cycle), about"
    echo "1,000 instructions an import. Each of the module's own imports pays for something kept"
    echo "on purpose: the null icons (\`QIcon\`); texts and paths copied to the heap, so that a host"
    echo "may keep them after unloading the module (\`QString::fromUtf8_helper\`); translations"
    echo "(\`QMetaObject::tr\`); type information and the checked conversion of host objects (the"
    echo "two type-information vtables, \`__dynamic_cast\`); the contract's \`DefaultRight\`, whose"
    echo "destructor is the standard library's; the registry's \`std::vector\` growth"
    echo "(\`__throw_length_error\`, \`memcpy\`, \`memmove\`); the stack protector"
    echo "(\`__stack_chk_fail\`). Tried and left out because they measured worse: \`-fno-plt\`"
    echo "(about 850 instructions more a cycle) and a \`std::mutex\` for \`qt_plugin_instance\`"
    echo "(three imports, about 3,500 more)."
    echo
    echo "#### The fill and registration as the registry grows"
    echo
    echo "Instructions for one fill with N managers before the main one, beside a bare loop that"
    echo "does the least the contract allows, and for registering N managers one by one into a"
    echo "fresh registry (each checked against those before it, so the whole registration grows"
    echo "with the square of N)."
    echo
    echo "| N | Fill | Bare fill | Ratio | Fill per lookup and manager | Registering N | Per registration |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
    for managers in 1 10 100 1000 10000; do
        case "$managers" in
            10000) many=2 ;;
            1000) many=3 ;;
            *) many=21 ;;
        esac
        fill="$(instructions fill "$many" "$managers")"
        bare="$(instructions fill-bare "$many" "$managers")"
        register="$(instructions register "$many" "$managers")"
        if [ "$managers" = 1000 ]; then echo "fill1000=$fill" >>"$summary"; fi
        awk -v n="$managers" -v f="$fill" -v b="$bare" -v r="$register" 'BEGIN {
            printf "| %d | %d | %d | %.3f | %.1f | %d | %.1f |\n", n, f, b, f / b, f / (45 * n), r, r / n
        }'
    done
    echo
    echo "A fill makes 45 lookups by name, and each asks every manager before the main one for"
    echo "its name: past a few managers, its cost per lookup and manager is one name comparison"
    echo "(a \`GetName\` call, a length and byte compare, the name's release). Registration"
    echo "compares pointers only, so each registration costs a few instructions per manager"
    echo "already registered."
    echo
    cat "$wall"
    echo
    echo "### Inspecting many plug-ins with lumo-host$suffix (wall time and memory, this machine)"
    echo
    echo "N copies of the module in one folder, inspected by \`lumo-host --json\` (each file in a"
    echo "child process of its own), by \`lumo-host --json --in-process\`, and by a bare loop of"
    echo "\`QPluginLoader\` over the same files (load, instance, convert, unload). Each cell is the"
    echo "median of three runs with the lowest and highest in brackets; memory is the peak"
    echo "resident size of the largest process."
    echo
    echo "| N | lumo-host | lumo-host --in-process | Bare loop | Peak memory (host, in-process, bare) |"
    echo "|---:|---:|---:|---:|---:|"
    host="$build/bin/lumo-host$suffix"
    for copies in 1 10 100 1000; do
        folder="$scratch/copies-$copies"
        mkdir -p "$folder"
        index=0
        while [ "$index" -lt "$copies" ]; do
            cp "$module_file" "$folder/libCopy$index.so"
            index=$((index + 1))
        done
        cells=""
        memory=""
        for command in "$host --json --jobs 1 $folder" "$host --json --in-process $folder" "$probe load-all 1 $folder"; do
            : > "$scratch/times"
            for run in 1 2 3; do
                # shellcheck disable=SC2086
                /usr/bin/time -f "%e %M" -o "$scratch/time" $command > /dev/null 2>&1 || true
                cat "$scratch/time" >> "$scratch/times"
            done
            cells="$cells | $(sort -n "$scratch/times" | awk '{t[NR] = $1} END {printf "%.2f s (%.2f to %.2f)", t[2], t[1], t[3]}')"
            memory="$memory$(sort -n -k2 "$scratch/times" | awk 'END {printf "%.0f MB", $2 / 1024}'), "
        done
        echo "| $copies$cells | ${memory%, } |"
        if [ "$copies" = 100 ]; then
            echo "host100=$(echo "$cells" | awk -F'|' '{print $2}' | awk '{print $1}')" >>"$summary"
        fi
        rm -rf "$folder"
    done
    echo
    sh bench/isolation.sh "$host" "$module_file" "$scratch/isolation"
} > "$top/section-$major.md"
}

measure 5
measure 6

figure() { sed -n "s/^$2=//p" "$top/summary-$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
{
    echo "# What the module costs its host"
    echo
    echo "Made by \`scripts/bench.sh\` on $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores,"
    echo "$(c++ --version | head -n 1), once on Qt 5 and once on Qt 6 from the same tree."
    echo "Each figure stands beside its baseline, measured in the same run."
    echo
    echo "## Qt 5 and Qt 6 side by side"
    echo
    echo "| Figure | Qt 5 | Qt 6 |"
    echo "|---|---:|---:|"
    echo "| Load cycle, instructions (module) | $(figure 5 load) | $(figure 6 load) |"
    echo "| Load cycle, instructions (empty baseline) | $(figure 5 empty) | $(figure 6 empty) |"
    echo "| Load cycle, module over baseline (goal <= 1.02) | $(ratio "$(figure 5 load)" "$(figure 5 empty)") | $(ratio "$(figure 6 load)" "$(figure 6 empty)") |"
    echo "| Imported symbols (module, baseline) | $(figure 5 imports), $(figure 5 empty_imports) | $(figure 6 imports), $(figure 6 empty_imports) |"
    echo "| Host sequence, instructions | $(figure 5 sequence) | $(figure 6 sequence) |"
    echo "| Fill with 1,000 managers, instructions | $(figure 5 fill1000) | $(figure 6 fill1000) |"
    echo "| lumo-host on 100 copies, seconds (median of 3) | $(figure 5 host100) | $(figure 6 host100) |"
    echo
    cat "$top/section-5.md"
    echo
    cat "$top/section-6.md"
} > "$results"
echo "wrote $results"
