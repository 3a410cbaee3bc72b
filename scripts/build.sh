#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Configures and builds the project in build/ (release), installing what it needs first.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh "$@"
tests=""
[ "${1:-}" = "--tests" ] && tests="-DLUMO_REQUIRE_TEST_TOOLS=ON"
# shellcheck disable=SC2086
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $tests
cmake --build build --parallel "$(nproc)"
