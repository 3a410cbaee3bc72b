#!/bin/sh
# Builds everything and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh --tests
cd build
ctest --output-on-failure --parallel "$(nproc)"
