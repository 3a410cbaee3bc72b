#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The ABI guard: the contract's binary layout as the current headers give it, against the
# reference kept in the repository. Fails on an incompatible change (abidiff's bit 8), not
# on an addition. To accept an intended change: cmake --build build --target abi_reference
# Usage: check_abi.sh PROBE_LIBRARY REFERENCE HEADERS_DIR
set -eu
probe="$1" reference="$2" headers="$3"
current="$(mktemp)"
trap 'rm -f "$current"' EXIT
abidw --no-corpus-path --no-show-locs --drop-private-types --headers-dir "$headers" --out-file "$current" "$probe"
status=0
abidiff --no-show-locs "$reference" "$current" || status=$?
if [ $((status & 1)) -ne 0 ] || [ $((status & 2)) -ne 0 ]; then
    echo "FAIL: abidiff could not compare (status $status)" >&2
    exit 1
fi
if [ $((status & 8)) -ne 0 ]; then
    echo "FAIL: an incompatible change of the contract's ABI (above). If it is intended:" >&2
    echo "      cmake --build build --target abi_reference" >&2
    exit 1
fi
echo "The contract's ABI is compatible with the reference."
