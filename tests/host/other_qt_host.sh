#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The other Qt major version's lumo-host refuses this build's module, with the reason
# other-qt and a message that names both Qt versions.
# Usage: other_qt_host.sh OTHER_HOST MODULE MODULE_QT_MAJOR
set -eu
host="$1"
module="$2"
major="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
QT_QPA_PLATFORM=offscreen "$host" --json "$module" >"$scratch/out.json" 2>"$scratch/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1: $(cat "$scratch/err.txt")"
grep -q '"reason": "other-qt"' "$scratch/out.json" || fail "no other-qt reason: $(cat "$scratch/out.json")"
expected="lumo-host"
[ "$major" = 5 ] || expected="lumo-host$major"
grep -q "$module: built for Qt $major\.[0-9]*, but this host runs Qt [0-9.]*; load it with $expected\$" "$scratch/err.txt" \
    || fail "no clear message: $(cat "$scratch/err.txt")"
echo "the other Qt's host refuses the Qt $major module: $(grep -o 'built for.*' "$scratch/err.txt")"
