# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Sourced by the install checks: builds tests/sdk/sdk_example out of tree on an installed
# SDK, installs it under a prefix of its own and loads it with an installed lumo-host.
# Callers define fail().

# The functions that FILE exports, sorted, on one line.
exported_functions() { nm -D --defined-only "$1" | awk '$2 ~ /^[TWi]$/ {print $3}' | sort | tr '\n' ' '; }

# check_example SOURCE_DIR SDK_PREFIX HOST LIBDIR WORK_DIR [CMAKE_ARGUMENT...]
# Sets example_plugin to the installed plug-in's path.
check_example() {
    example_source="$1/tests/sdk/sdk_example" sdk_prefix="$2" example_host="$3" example_libdir="$4" work="$5"
    # The SDK's names on Qt 6 take a 6 (EXAMPLE_SDK_NAME, EXAMPLE_SUFFIX).
    example_sdk_name="${EXAMPLE_SDK_NAME:-LumoPluginContract}" example_suffix="${EXAMPLE_SUFFIX:-}"
    shift 5
    example_plugins="$work/plugins"
    cmake -S "$example_source" -B "$work/example" -DCMAKE_INSTALL_PREFIX="$example_plugins" -DEXAMPLE_TESTS=ON \
        -DCMAKE_PREFIX_PATH="$sdk_prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "$@" >"$work/example-configure.log" 2>&1 \
        || fail "the example does not configure against the installed SDK: $(cat "$work/example-configure.log")"
    cmake --build "$work/example" >"$work/example-build.log" 2>&1 \
        || fail "the example does not build: $(cat "$work/example-build.log")"
    (cd "$work/example" && ctest --output-on-failure >"$work/example-test.log" 2>&1) \
        || fail "the example's own test, written with the test kit, fails: $(cat "$work/example-test.log")"
    cmake --install "$work/example" >/dev/null || fail "the example does not install"

    example_plugin="$example_plugins/$example_libdir/lumo$example_suffix/plugins/libexample_plugin.so"
    [ -e "$example_plugin" ] || fail "the example is not installed under its own prefix"
    [ -e "$example_plugins/$example_libdir/lumo$example_suffix/plugins/translations/ExamplePlugin_de.qm" ] \
        || fail "the example's translation is not installed beside it, named after its key"
    [ -e "$example_plugins/share/lumo-host$example_suffix/Skin/example/example.png" ] || fail "the example's skin is not installed"
    # Installed, it has no library search path: it notifies, and runs on the GUI library its
    # host has loaded. lumo-host loads none, so the SDK's stand-in goes on LD_LIBRARY_PATH.
    if readelf -d "$example_plugin" | grep -q 'R.*PATH'; then
        fail "the installed example has a library search path: $(readelf -d "$example_plugin" | grep PATH)"
    fi
    if "$example_host" --json "$example_plugin" >"$work/no-gui.txt" 2>&1 || ! grep -q 'libLumoGui.so.1' "$work/no-gui.txt"; then
        fail "the example did not fail for want of the GUI library: $(cat "$work/no-gui.txt")"
    fi
    LD_LIBRARY_PATH="$sdk_prefix/$example_libdir/$example_sdk_name/lumogui-stand-in" "$example_host" --json --lang de --skin-root "$example_plugins/share/lumo-host$example_suffix" "$example_plugin" \
        >"$work/example.json" 2>"$work/example.err" \
        || fail "the installed host failed on the example: $(cat "$work/example.err")"
    grep -q '"title": "Beispieleintrag"' "$work/example.json" || fail "no translated example entry"
    grep -q '"debug": false' "$work/example.json" || fail "the example's metadata records a debug build"
    grep -q "\"resolvedImage1\": \"$example_plugins/share/lumo-host$example_suffix/Skin/example/example.png\"" "$work/example.json" \
        || fail "the example's tile image did not resolve in its skin"
    LD_LIBRARY_PATH="$sdk_prefix/$example_libdir/$example_sdk_name/lumogui-stand-in" \
        "$example_host" --validate --level 3 "$example_plugin" >"$work/validate.txt" 2>&1 \
        || fail "the example does not pass the validator's strictest level: $(cat "$work/validate.txt")"
    functions="$(exported_functions "$example_plugin")"
    query="qt_plugin_query_metadata"
    [ -z "$example_suffix" ] || query="qt_plugin_query_metadata_v2"
    [ "$functions" = "qt_plugin_instance $query " ] || fail "the example exports: $functions"
}
