#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds everything and runs the whole test suite, on Qt 5 and on Qt 6:
#   build/            Qt 5, the release build, with valgrind's memcheck on the host's full
#                     run, the install and the Debian packages;
#   build-qt6/        the same sources on Qt 6, whose tests also run each major version's
#                     host on the other's module;
#   build-asan/, build-qt6-asan/
#                     each with AddressSanitizer and UndefinedBehaviorSanitizer (leak
#                     detection on): any report fails its test;
#   build-fuzz/       where clang's libFuzzer is available, the random host and the ELF reader as
#                     fuzz targets.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"

./scripts/build.sh --tests
(cd build && ctest --output-on-failure --parallel "$jobs")

libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' build/CMakeCache.txt)"
qt5_module="$PWD/build/$libdir/lumo/plugins/libAlarmManagerUI.so"
[ -f "$qt5_module" ] || { echo "no Qt 5 module at $qt5_module" >&2; exit 1; }
cmake -S . -B build-qt6 -DCMAKE_BUILD_TYPE=Release -DLUMO_QT_MAJOR=6 -DLUMO_REQUIRE_TEST_TOOLS=ON \
    -DLUMO_OTHER_QT_MODULE="$qt5_module" -DLUMO_OTHER_QT_HOST="$PWD/build/bin/lumo-host"
cmake --build build-qt6 --parallel "$jobs"
(cd build-qt6 && ctest --output-on-failure --parallel "$jobs")

for major in 5 6; do
    dir=build-asan
    [ "$major" = 5 ] || dir="build-qt$major-asan"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_SANITIZE=ON -DLUMO_QT_MAJOR="$major" \
        -DLUMO_REQUIRE_TEST_TOOLS=ON
    cmake --build "$dir" --parallel "$jobs"
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs")
done

fuzz_probe="$(mktemp -d)"
trap 'rm -rf "$fuzz_probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
    > "$fuzz_probe/probe.cpp"
if command -v clang++ >/dev/null 2>&1 \
    && clang++ -fsanitize=fuzzer "$fuzz_probe/probe.cpp" -o "$fuzz_probe/probe" >/dev/null 2>&1; then
    CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_SANITIZE=ON -DLUMO_FUZZ=ON
    cmake --build build-fuzz --parallel "$jobs" --target fuzz_random_host fuzz_elf_file
    (cd build-fuzz && ctest --output-on-failure -R '^fuzz_')
else
    echo "clang's libFuzzer is not available: the fuzz targets are not built."
fi
