# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Sourced by the install checks: builds the host example (tests/sdk/host_example, or a copy
# that the SDK installed) out of tree on an installed SDK, warnings as errors, and runs it
# on the module installed beside the SDK.
# Callers define fail().

# check_host_example EXAMPLE_DIR SDK_PREFIX WORK_DIR [CMAKE_ARGUMENT...]
check_host_example() {
    host_example_source="$1" sdk_prefix="$2" work="$3"
    # On Qt 6 the host's skin takes a 6 (EXAMPLE_SUFFIX).
    example_suffix="${EXAMPLE_SUFFIX:-}"
    shift 3
    cmake -S "$host_example_source" -B "$work/host-example" -DCMAKE_PREFIX_PATH="$sdk_prefix" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS=-Werror "$@" \
        >"$work/host-example-configure.log" 2>&1 \
        || fail "the host example does not configure against the installed SDK: $(cat "$work/host-example-configure.log")"
    cmake --build "$work/host-example" >"$work/host-example-build.log" 2>&1 \
        || fail "the host example does not build without warnings: $(cat "$work/host-example-build.log")"
    host_example="$work/host-example/lumo-host-example"

    # Named no folder, it finds the module in the SDK's plug-in folder, and its image in the skin.
    env -u LUMO_PLUGIN_PATH "$host_example" --lang en >"$work/host-example.txt" 2>&1 \
        || fail "the host example failed on the installed module: $(cat "$work/host-example.txt")"
    grep -qx "$sdk_prefix/lib/[^/]*/lumo$example_suffix/plugins/libAlarmManagerUI.so" "$work/host-example.txt" \
        || fail "the host example did not find the installed module: $(cat "$work/host-example.txt")"
    grep -qx '  Title: *Event Config' "$work/host-example.txt" \
        || fail "the host example shows no entry: $(cat "$work/host-example.txt")"
    grep -qx "  In the skin: $sdk_prefix/share/lumo-host$example_suffix/Skin/theme1/homepage/alarmcfg.png" \
        "$work/host-example.txt" || fail "the host example found no image in the skin: $(cat "$work/host-example.txt")"
    env -u LUMO_PLUGIN_PATH "$host_example" --lang de >"$work/host-example-de.txt" 2>&1 \
        && grep -qx '  Title: *Ereigniskonfiguration' "$work/host-example-de.txt" \
        || fail "the host example did not translate the entry: $(cat "$work/host-example-de.txt")"

    # A file it cannot host is reported with its reason, and fails the run.
    if "$host_example" "$host_example_source/main.cpp" >"$work/host-example-bad.txt" 2>&1 \
        || ! grep -q "main.cpp: not-a-plugin: " "$work/host-example-bad.txt"; then
        fail "the host example did not refuse a file that is no plug-in: $(cat "$work/host-example-bad.txt")"
    fi
}
