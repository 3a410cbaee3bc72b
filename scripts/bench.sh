#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Runs every benchmark on Qt 5 and on Qt 6 and writes bench/RESULTS.md: instruction counts
# from valgrind's callgrind (repeatable) and wall times from Google Benchmark (with their
# spread), each beside its baseline from the same run, the two majors side by side.
set -eu
cd "$(dirname "$0")/.."
. bench/bench_common.sh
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
facts="$build/bench/dynamic_facts"
# Like every client-UI plug-in, the baseline needs Qt Core and Gui, and it needs exactly
# the module's libraries, in the module's order: each costs the loader a search.
for library in Core Gui; do
    "$facts" needed "$empty_file" | grep -q "^libQt$major$library" \
        || { echo "the baseline does not link Qt $major $library" >&2; exit 1; }
done
[ "$("$facts" needed "$empty_file")" = "$("$facts" needed "$module_file")" ] \
    || { echo "the baseline needs other libraries than the module" >&2; exit 1; }
# The baseline with one of the module's own imports more, each under the same name, in
# folders of the same name length.
import_files=""
for variant in "$build"/bench/plugins/floor_imports/*/libfloor_import_*.so; do
    number="$(basename "$(dirname "$variant")")"
    file="$scratch/imprt$number/libAlarmManagerUI.so"
    mkdir -p "$(dirname "$file")"
    cp "$variant" "$file"
    import_files="$import_files $file"
done

"$build/bench/bench_plugin" --report="$wall" --module="$module_file" --empty="$empty_file" \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

probe="$build/bench/instruction_probe"
# Instructions of one repeat: the probe runs the scenario once to warm up and then
# `repeats` times with callgrind's instrumentation on, so the count is the repeats' alone,
# without the program's start (fontconfig) and end. Qt's hash seed is fixed, and two
# rounds must give the same count.
instructions() {
    scenario="$1" repeats="$2" argument="${3:-8}"
    counts=""
    for round in 1 2; do
        QT_HASH_SEED=0 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$scratch/out.$round" \
            "$probe" "$scenario" "$repeats" "$argument" >/dev/null 2>&1
        counts="$counts $(awk '/^totals:/ {print $2}' "$scratch/out.$round")"
    done
    # shellcheck disable=SC2086
    set -- $counts
    [ "$1" = "$2" ] || { echo "callgrind's rounds differ for $scenario $argument: $1, $2" >&2; exit 1; }
    echo $(( $1 / repeats ))
}

row() {
    awk -v l="$1" -v a="$2" -v b="$3" -v g="$4" 'BEGIN {
        ratio = a / b
        met = (g == "") ? "" : (ratio <= g ? "met" : "not met")
        printf "| %s | %d | %d | %.4f | %s |\n", l, a, b, ratio, (g == "" ? "" : "<= " g ", " met)
    }'
}

# What the loader does for a file: imported symbols, dynamic relocations, load-time
# initialisers, read from the file by the benchmarks' own reader.
imports() { "$facts" imports "$1" | wc -l; }
relocations() { "$facts" relocations "$1"; }
initialisers() { "$facts" initialisers "$1"; }
# What an import of the module's pays for.
pays_for() {
    case "$1" in
        QIcon::QIcon*) echo "the null icons of the widget's descriptor" ;;
        QString::fromUtf8*) echo "texts and image paths copied to the heap, so that a host may keep them after unloading the module" ;;
        QMetaObject::tr*) echo "the translation lookup of every display text" ;;
        *__vmi_class_type_info*) echo "the type information of the plug-in object and the widget (a Qt object and a contract interface each)" ;;
        *__class_type_info*) echo "the type information of the contract's interfaces, which the checked conversion names" ;;
        __dynamic_cast*) echo "the checked conversion of host objects" ;;
        __stack_chk_fail*) echo "the stack protector" ;;
        *) echo "?" ;;
    esac
}
load_goal=1.026
[ "$major" = 5 ] || load_goal=1.02

{
    echo "## Qt $major: Qt $(pkg-config --modversion "Qt${major}Core" 2>/dev/null || echo "$major")"
    echo
    echo "### Instructions (valgrind's callgrind: repeatable, unlike wall time)"
    echo
    echo "#### Load"
    echo
    echo "One cycle: load with the unload hints cleared, instance, convert to the contract, unload."
    echo "Counted alone: one cycle to warm up, then 20 cycles with callgrind's instrumentation on,"
    echo "in two rounds that give the same count. The baseline is an empty plug-in with the"
    echo "module's exact metadata (checked byte for byte), built by the same helper with the same"
    echo "flags (full RELRO, immediate binding, the stack protector, the two exports), and needing"
    echo "exactly the module's libraries (checked); both files are loaded under one name from"
    echo "folders of equal name length."
    echo
    echo "| Plug-in | Instructions a cycle | Imported symbols | Dynamic relocations | Load-time initialisers |"
    echo "|---|---:|---:|---:|---:|"
    module_load="$(instructions load 20 "$module_file")"
    empty_load="$(instructions load 20 "$empty_file")"
    echo "load=$module_load" >>"$summary"
    echo "empty=$empty_load" >>"$summary"
    echo "imports=$(imports "$module_file")" >>"$summary"
    echo "empty_imports=$(imports "$empty_file")" >>"$summary"
    echo "| The module | $module_load | $(imports "$module_file") | $(relocations "$module_file") | $(initialisers "$module_file") |"
    echo "| Empty plug-in | $empty_load | $(imports "$empty_file") | $(relocations "$empty_file") | $(initialisers "$empty_file") |"
    echo
    echo "| Figure | Module | Baseline | Ratio | Goal |"
    echo "|---|---:|---:|---:|---|"
    row "Load, instance, convert, unload (baseline: the empty plug-in)" "$module_load" "$empty_load" "$load_goal"
    echo "ratio=$(awk -v a="$module_load" -v b="$empty_load" 'BEGIN {printf "%.4f", a / b}')" >>"$summary"
    sequence="$(instructions sequence-module 200)"
    echo "sequence=$sequence" >>"$summary"
    row "Host sequence (baseline: the fill's least work and the 13 values)" \
        "$sequence" "$(instructions sequence-baseline 200)" ""
    echo
    echo "The price of what remains, import by import: each row is the baseline with that one"
    echo "import of the module's more (a pointer to the symbol that the loader resolves and"
    echo "relocates), less the baseline. A price moves by a few hundred instructions with the"
    echo "file's layout, so the rows are also measured together; the last row is the module"
    echo "beyond the baseline with all of them."
    echo
    echo "| Import beyond the baseline's | Instructions a cycle | Pays for |"
    echo "|---|---:|---|"
    "$facts" imports "$empty_file" > "$scratch/empty.imports"
    "$facts" imports "$module_file" > "$scratch/module.imports"
    comm -13 "$scratch/empty.imports" "$scratch/module.imports" > "$scratch/module.added"
    priced=0
    together=0
    for file in $import_files; do
        "$facts" imports "$file" > "$scratch/variant.imports"
        comm -13 "$scratch/empty.imports" "$scratch/variant.imports" > "$scratch/variant.added"
        if comm -23 "$scratch/variant.added" "$scratch/module.added" | grep -q .; then
            echo "$file imports what the module does not" >&2
            exit 1
        fi
        price=$(( $(instructions load 20 "$file") - empty_load ))
        if [ "$(wc -l < "$scratch/variant.added")" = 1 ]; then
            symbol="$(cat "$scratch/variant.added")"
            priced=$(( priced + price ))
            echo "| \`$symbol\` | $price | $(pays_for "$symbol") |"
        elif cmp -s "$scratch/variant.added" "$scratch/module.added"; then
            together=$price
        else
            echo "$file does not import all of the module's imports beyond the baseline's" >&2
            exit 1
        fi
    done
    echo "| All of them together (the rows above add up to $priced) | $together | |"
    echo "| Beyond the imports: relocating the module's vtables, type information and meta-objects, its two clean-ups registered at load (\`ManagerTable\`, \`DefaultRight\`), its own code | $(( module_load - empty_load - together )) | the contract's interfaces and the module's classes |"
    echo
    echo "Each import costs a symbol lookup through the host's libraries (about two thirds of"
    echo "its price; a long name costs more to hash and compare), the relocation that uses it,"
    echo "and, when it is the first from its library or version, a version check. The contract"
    echo "library compiles in what would otherwise be imports of every plug-in: the registry"
    echo "keeps its own storage (no \`memcpy\`, \`memmove\`, \`std::__throw_length_error\`, and"
    echo "no need of \`GLIBC_2.14\`), its lookups compare bytes itself (no \`memcmp\`), and"
    echo "\`DefaultRight\`'s clean-up calls a \`std::string\` destructor bound inside the plug-in."
    echo "Tried and left out: \`-fno-plt\` (no better), \`-z pack-relative-relocs\` (worse: a"
    echo "version need of its own), \`-z noseparate-code\` (weakens the hardening), and a"
    echo "\`std::mutex\` for \`qt_plugin_instance\` (three imports more)."
    echo
    echo "#### The fill and registration as the registry grows"
    echo
    echo "Instructions for one fill with N managers before the main one, beside a bare loop that"
    echo "does the least the contract allows, and for registering N managers one by one into a"
    echo "fresh registry (each checked against those before it, so the whole registration grows"
    echo "with the square of N)."
    echo
    echo "| N | Fill | Bare fill | Ratio (goal <= 1.02) | Fill per lookup and manager | Registering N | Per registration | Per manager compared |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
    for managers in 1 10 100 1000 10000; do
        case "$managers" in
            10000 | 1000) many=2 ;;
            *) many=10 ;;
        esac
        fill="$(instructions fill "$many" "$managers")"
        bare="$(instructions fill-bare "$many" "$managers")"
        register="$(instructions register "$many" "$managers")"
        if [ "$managers" = 1000 ]; then echo "fill1000=$fill" >>"$summary"; fi
        echo "fill.$managers=$fill" >>"$summary"
        echo "bare.$managers=$bare" >>"$summary"
        awk -v n="$managers" -v f="$fill" -v b="$bare" -v r="$register" 'BEGIN {
            printf "| %d | %d | %d | %.4f | %.1f | %d | %.1f | %.2f |\n", n, f, b, f / b, f / (45 * n), r, r / n,
                r / (n * (n - 1) / 2 + n)
        }'
    done
    echo
    echo "A fill makes 45 lookups by name, and each asks every manager before the main one for"
    echo "its name: past a few managers, its cost per lookup and manager is one name comparison"
    echo "(a \`GetName\` call, a length and byte compare, the name's release). The registry"
    echo "reads its count and its storage afresh at every step, since a host may add a manager"
    echo "from within a lookup; with storage of its own these are two loads, and the walk costs"
    echo "what the bare loop's does. Registration compares pointers only: each registration"
    echo "compares the new manager with every one already registered (the last column, per"
    echo "comparison), and the storage doubles when it is full."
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
        folder="$(copies "$copies" "$module_file")"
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
    SUMMARY="$summary" HANG_PLUGIN="$build/tests/fixtures/libhang_in_get_widget_plugin.so" \
        sh bench/isolation.sh "$host" "$module_file" "$scratch/isolation"
    sh bench/cache_scan.sh "$host" "$module_file" "$scratch/cache"
    echo
} > "$top/section-$major.md"
}

measure 5
measure 6

figure() { sed -n "s/^$2=//p" "$top/summary-$1"; }
before() { sed -n "s/^$1\.$2=//p" bench/before.txt; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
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
    echo "| Load cycle, module over baseline (goal: Qt 5 <= 1.026, Qt 6 <= 1.02) | $(ratio "$(figure 5 load)" "$(figure 5 empty)") | $(ratio "$(figure 6 load)" "$(figure 6 empty)") |"
    echo "| Imported symbols (module, baseline) | $(figure 5 imports), $(figure 5 empty_imports) | $(figure 6 imports), $(figure 6 empty_imports) |"
    echo "| Host sequence, instructions | $(figure 5 sequence) | $(figure 6 sequence) |"
    echo "| Fill with 1,000 managers, instructions | $(figure 5 fill1000) | $(figure 6 fill1000) |"
    echo "| lumo-host on 100 copies, seconds (median of 3) | $(figure 5 host100) | $(figure 6 host100) |"
    echo "| One file out of process over \`--in-process\` (goal <= 1.5) | $(figure 5 isolation.1) | $(figure 6 isolation.1) |"
    echo "| 1,000 copies out of process over \`--in-process\` (goal <= 1.0) | $(figure 5 isolation.1000) | $(figure 6 isolation.1000) |"
    echo "| 1,000 copies, peak memory of all processes over in-process, PSS (RSS) (goal <= 1.0) | $(figure 5 memory.1000) | $(figure 6 memory.1000) |"
    echo "| Empty files, time per file at 100,000 over 10,000 (goal <= 1.2) | $(figure 5 empty.ratio) | $(figure 6 empty.ratio) |"
    echo
    echo "## Beside the code before (commit 7b60aeb, bench/before.txt)"
    echo
    echo "The same benchmarks and baseline on the code before the registry kept its own storage"
    echo "and before \`std::string\`'s destructor was compiled into the contract library."
    echo
    echo "| Figure | Qt 5 before | Qt 5 now | Qt 6 before | Qt 6 now |"
    echo "|---|---:|---:|---:|---:|"
    echo "| Load cycle, instructions (module) | $(before 5 load) | $(figure 5 load) | $(before 6 load) | $(figure 6 load) |"
    echo "| Load cycle, instructions (empty baseline) | $(before 5 empty) | $(figure 5 empty) | $(before 6 empty) | $(figure 6 empty) |"
    echo "| Load cycle, module over baseline | $(ratio "$(before 5 load)" "$(before 5 empty)") | $(ratio "$(figure 5 load)" "$(figure 5 empty)") | $(ratio "$(before 6 load)" "$(before 6 empty)") | $(ratio "$(figure 6 load)" "$(figure 6 empty)") |"
    echo "| Imported symbols (module) | $(before 5 imports) | $(figure 5 imports) | $(before 6 imports) | $(figure 6 imports) |"
    for managers in 1 10 100 1000 10000; do
        echo "| Fill over the bare loop, $managers managers (goal <= 1.02) | $(ratio "$(before 5 "fill.$managers")" "$(before 5 "bare.$managers")") | $(ratio "$(figure 5 "fill.$managers")" "$(figure 5 "bare.$managers")") | $(ratio "$(before 6 "fill.$managers")" "$(before 6 "bare.$managers")") | $(ratio "$(figure 6 "fill.$managers")" "$(figure 6 "bare.$managers")") |"
    done
    echo
    cat "$top/section-5.md"
    echo
    cat "$top/section-6.md"
} > "$results"
echo "wrote $results"
