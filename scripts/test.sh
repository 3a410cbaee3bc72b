#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds everything and runs the whole test suite, three times over:
#   build/       the release build, with valgrind's memcheck on the host's full run;
#   build-asan/  the same sources with AddressSanitizer and UndefinedBehaviorSanitizer
#                (leak detection on): any report fails its test;
#   build-fuzz/  where clang's libFuzzer is available, the random host as a fuzz target.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"

./scripts/build.sh --tests
(cd build && ctest --output-on-failure --parallel "$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_SANITIZE=ON
cmake --build build-asan --parallel "$jobs"
(cd build-asan && ctest --output-on-failure --parallel "$jobs")

fuzz_probe="$(mktemp -d)"
trap 'rm -rf "$fuzz_probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
    > "$fuzz_probe/probe.cpp"
if command -v clang++ >/dev/null 2>&1 \
    && clang++ -fsanitize=fuzzer "$fuzz_probe/probe.cpp" -o "$fuzz_probe/probe" >/dev/null 2>&1; then
    CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_SANITIZE=ON -DLUMO_FUZZ=ON
    cmake --build build-fuzz --parallel "$jobs" --target fuzz_random_host
    (cd build-fuzz && ctest --output-on-failure -R '^fuzz_')
else
    echo "clang's libFuzzer is not available: the fuzz target is not built."
fi
