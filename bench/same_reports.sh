#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Every report of lumo-host on one folder that mixes copies of the module with the
# fixtures, into OUT: --json and the text report, --jobs 1 and the pool, without --cache
# and with it (first, second and third scan). Two hosts' OUT folders, made with the same
# TAG (the folder the reports name), must be equal byte for byte: diff -r.
#   bench/same_reports.sh HOST FIXTURE_DIR MODULE OUT TAG
set -u
host="$1" fx="$2" module="$3" out="$4"
work="${TMPDIR:-/tmp}/same-reports-$5"
rm -rf "$work" "$out"; mkdir -p "$work/files" "$out"
i=0
for m in hang_in_get_widget crash_in_constructor abort_in_create_ui exit_in_title garbage_output control_texts unresolved_symbol unstable_answers kill_group flood_protocol leaking; do
  cp "$fx/lib${m}_plugin.so" "$work/files/lib${i}a_${m}_plugin.so"
  cp "$module" "$work/files/lib${i}b_copy.so"
  cp "$module" "$work/files/lib${i}c_copy.so"
  i=$((i+1))
done
# Not unsigned_line: in the pool its verdict is a race (a bad report or SIGPIPE) from run
# to run.
for extra in debug_metadata extra_exports notifying notifying_widget no_ui no_widget forging_texts throwing distinct_answers; do
  [ -f "$fx/lib${extra}_plugin.so" ] && cp "$fx/lib${extra}_plugin.so" "$work/files/lib9${extra}_plugin.so"
done
# Files that are no ELF file at all, which the host refuses without a child.
: > "$work/files/libempty.so"
printf 'not an ELF file\n' > "$work/files/libtext.so"
printf '\177EL' > "$work/files/libshort.so"
cp "$module" "$work/files/lib$(printf '\377\376')odd.so"
cp "$module" "$work/files/lib\"quote\\back é.so"
run() { name="$1"; shift; "$host" --timeout 2 "$@" > "$out/$name.out" 2> "$out/$name.err"; echo $? > "$out/$name.rc"; }
for fmt in json text; do
  f=""; [ $fmt = json ] && f="--json"
  for jobs in 1 pool; do
    j=""; [ $jobs = 1 ] && j="--jobs 1"
    run "$fmt-$jobs-nocache" $f $j "$work/files"
    rm -f "$work/cache"
    run "$fmt-$jobs-cache1" $f $j --cache "$work/cache" "$work/files"
    run "$fmt-$jobs-cache2" $f $j --cache "$work/cache" "$work/files"
    run "$fmt-$jobs-cache3" $f $j --cache "$work/cache" "$work/files"
  done
done
# a cache written by one form read by the other and text after json
rm -f "$work/cache"
run "mixed-json1" --json --cache "$work/cache" "$work/files"
run "mixed-text2" --cache "$work/cache" "$work/files"
run "mixed-jobs3" --json --jobs 3 --cache "$work/cache" "$work/files"
