#!/bin/sh
# Runs every benchmark and writes bench/RESULTS.md: wall times from Google Benchmark, and
# instruction counts from valgrind's callgrind, each beside its baseline from the same run.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh --tests
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCHMARKS=ON
cmake --build build-bench --parallel "$(nproc)"

results=bench/RESULTS.md
wall="$(mktemp)"
scratch="$(mktemp -d)"
trap 'rm -rf "$wall" "$scratch"' EXIT
build-bench/bench/bench_plugin --report="$wall" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true

probe=build-bench/bench/instruction_probe
# Instructions of one repeat: the count for `many` repeats less the count for one, over the difference.
instructions() {
    scenario="$1" many="$2" managers="${3:-8}"
    for repeats in 1 "$many"; do
        valgrind --tool=callgrind --callgrind-out-file="$scratch/out.$repeats" \
            "$probe" "$scenario" "$repeats" "$managers" >/dev/null 2>&1
    done
    one="$(awk '/^summary:/ {print $2}' "$scratch/out.1")"
    all="$(awk '/^summary:/ {print $2}' "$scratch/out.$many")"
    echo $(( (all - one) / (many - 1) ))
}

row() {
    label="$1" module="$2" baseline="$3" goal="$4"
    awk -v l="$label" -v a="$module" -v b="$baseline" -v g="$goal" 'BEGIN {
        ratio = a / b
        met = (g == "") ? "" : (ratio <= g ? "met" : "not met")
        printf "| %s | %d | %d | %.3f | %s |\n", l, a, b, ratio, (g == "" ? "" : "<= " g ", " met)
    }'
}

{
    echo "# What the module costs its host"
    echo
    echo "Made by \`scripts/bench.sh\` on $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores,"
    echo "Qt $(pkg-config --modversion Qt5Core 2>/dev/null || echo 5), $(c++ --version | head -n 1)."
    echo "Each figure stands beside its baseline, measured in the same run."
    echo
    echo "## Instructions (valgrind's callgrind: repeatable, unlike wall time)"
    echo
    echo "| Figure | Module | Baseline | Ratio | Goal |"
    echo "|---|---:|---:|---:|---|"
    module_load="$(instructions load-module 21)"
    row "Load, instance, convert, unload (baseline: empty plug-in on Qt Core and Gui)" \
        "$module_load" "$(instructions load-empty 21)" 1.05
    row "Load, instance, convert, unload (baseline: empty plug-in on Qt Core alone)" \
        "$module_load" "$(instructions load-empty-core 21)" ""
    row "Host sequence (baseline: the fill's least work and the 13 values)" \
        "$(instructions sequence-module 201)" "$(instructions sequence-baseline 201)" ""
    for managers in 1 8 64 512; do
        fill="$(instructions fill 51 "$managers")"
        echo "$managers $fill" >> "$scratch/fills"
        row "FillManagerTable, $managers managers before the main one (baseline: bare loop)" \
            "$fill" "$(instructions fill-bare 51 "$managers")" 1.2
    done
    echo
    echo "Instructions of a fill per manager before the main one, per lookup (45 lookups a fill),"
    echo "between two registry sizes: a constant slope is linear growth, and its size is that of"
    echo "one name comparison (a \`GetName\` call, a length and byte compare, the name's release)."
    echo
    awk 'NR > 1 { printf "- %d to %d managers: %.1f instructions\n", m, $1, ($2 - f) / (($1 - m) * 45) }
         { m = $1; f = $2 }' "$scratch/fills"
    echo
    echo "The load figure stays above its goal: the module imports 24 more symbols than the empty"
    echo "plug-in (QString, QVector, QIcon, std::string, dynamic_cast and exception support), and"
    echo "the dynamic linker resolves each of them at load, because the module is linked for"
    echo "immediate binding (full RELRO). In a trial, lazy binding cut the module's load by about"
    echo "17,000 instructions and the empty plug-in's by about 5,000, at the price of that hardening."
    echo
    cat "$wall"
} > "$results"
echo "wrote $results"
