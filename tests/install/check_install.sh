#!/bin/sh
# Installs the build into a scratch prefix, checks the layout, builds the example plug-in
# out of tree against the installed package alone, and loads it with the installed host.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR LIBDIR
set -eu
build="$1"
source="$2"
libdir="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    bin/lumo-host \
    "$libdir/lumo/plugins/libAlarmManagerUI.so" \
    "$libdir/lumo/plugins/translations/AlarmManagerUI_de.qm" \
    "$libdir/libLumoPluginContract.a" \
    "$libdir/libLumoPluginNotification.a" \
    "$libdir/libLumoGui.so.1" \
    "$libdir/cmake/LumoPluginContract/LumoPluginContractConfig.cmake" \
    "$libdir/cmake/LumoPluginContract/LumoPluginContractConfigVersion.cmake" \
    "$libdir/cmake/LumoPluginContract/LumoPluginContractTargets.cmake" \
    "$libdir/cmake/LumoPluginContract/LumoPluginContractMacros.cmake" \
    include/LumoPluginContract/plugin_api.h \
    include/LumoPluginContract/host_interfaces.h \
    include/LumoPluginContract/resource_manager_registry.h \
    include/LumoPluginContract/manager_table.h \
    include/LumoPluginContract/notification.h \
    include/LumoPluginContract/lumoplugincontract_version.h \
    include/LumoPluginTestKit/host_sequence.h \
    "$libdir/libLumoPluginTestKit.a" \
    share/lumo-host/Skin/theme1/homepage/alarmcfg.png
do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
grep -q 'find_dependency(Qt5' "$prefix/$libdir/cmake/LumoPluginContract/LumoPluginContractConfig.cmake" \
    || fail "the package does not find Qt 5 for its users"

# The installed host finds the installed module, its translation and its skin by itself.
"$prefix/bin/lumo-host" --json --lang de > "$scratch/module.json" 2>"$scratch/module.err" \
    || fail "the installed host failed on the installed module: $(cat "$scratch/module.err")"
grep -q '"title": "Ereigniskonfiguration"' "$scratch/module.json" || fail "no translated title"
grep -q "\"resolvedImage1\": \"$prefix/share/lumo-host/Skin/theme1/homepage/alarmcfg.png\"" "$scratch/module.json" \
    || fail "the skin image did not resolve in the installed skin"

# A debug build of the example records release metadata, yet its own code keeps
# Q_ASSERT; it installs under a prefix of its own, with its translation and skin image.
cmake -S "$source/tests/sdk_example" -B "$scratch/example" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS=-DEXAMPLE_EXPECT_ASSERTS -DCMAKE_INSTALL_PREFIX="$scratch/plugins" -DEXAMPLE_TESTS=ON \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null \
    || fail "the example does not configure against the installed package"
cmake --build "$scratch/example" > "$scratch/example-build.log" 2>&1 \
    || fail "the example does not build: $(cat "$scratch/example-build.log")"
(cd "$scratch/example" && ctest --output-on-failure > "$scratch/example-test.log" 2>&1) \
    || fail "the example's own test, written with the test kit, fails: $(cat "$scratch/example-test.log")"
cmake --install "$scratch/example" >/dev/null || fail "the example does not install"
plugin="$scratch/plugins/$libdir/lumo/plugins/libexample_plugin.so"
[ -e "$plugin" ] || fail "the example is not installed under its own prefix"
[ -e "$scratch/plugins/$libdir/lumo/plugins/translations/ExamplePlugin_de.qm" ] \
    || fail "the example's translation is not installed beside it, named after its key"
[ -e "$scratch/plugins/share/lumo-host/Skin/example/example.png" ] || fail "the example's skin is not installed"
readelf -d "$plugin" | grep -q "RUNPATH.*$prefix/$libdir" || fail "the example's RUNPATH misses the SDK's libraries"
"$prefix/bin/lumo-host" --json --lang de --skin-root "$scratch/plugins/share/lumo-host" "$plugin" \
    > "$scratch/example.json" 2>"$scratch/example.err" \
    || fail "the installed host failed on the example: $(cat "$scratch/example.err")"
grep -q '"title": "Beispieleintrag"' "$scratch/example.json" || fail "no translated example entry"
grep -q '"debug": false' "$scratch/example.json" || fail "the example's metadata records a debug build"
grep -q "\"resolvedImage1\": \"$scratch/plugins/share/lumo-host/Skin/example/example.png\"" "$scratch/example.json" \
    || fail "the example's tile image did not resolve in its skin"
"$prefix/bin/lumo-host" --validate --level 3 "$plugin" > "$scratch/validate.txt" 2>&1 \
    || fail "the example does not pass the validator's strictest level: $(cat "$scratch/validate.txt")"
functions="$(nm -D --defined-only "$plugin" | awk '$2 ~ /^[TWi]$/ {print $3}' | sort | tr '\n' ' ')"
[ "$functions" = "qt_plugin_instance qt_plugin_query_metadata " ] || fail "the example exports: $functions"

# What the helper refuses, each with a message that says what is wrong.
refused() {
    what="$1" message="$2"
    shift 2
    rm -rf "$scratch/bad"
    if cmake -S "$source/tests/sdk_example" -B "$scratch/bad" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
        > "$scratch/bad.log" 2>&1 && cmake --build "$scratch/bad" >> "$scratch/bad.log" 2>&1; then
        fail "$what was accepted"
    fi
    # CMake folds long messages over lines.
    tr -s ' \n' '  ' < "$scratch/bad.log" | grep -q -- "$message" \
        || fail "no clear error for $what: $(cat "$scratch/bad.log")"
}
refused "an unknown argument" "lumo_add_client_ui_plugin: unknown arguments: BOGUS;value" \
    -DEXAMPLE_WITH_UNKNOWN_ARGUMENT=ON
refused "metadata that is no JSON" "bad_not_json.json: not a JSON object" -DEXAMPLE_METADATA=bad_not_json.json
refused "a look-alike of Keys" 'bad_lowercase_keys.json: "keys" is not "Keys"' \
    -DEXAMPLE_METADATA=bad_lowercase_keys.json
refused "two keys" 'bad_two_keys.json: "Keys" holds 2 entries, not exactly one' -DEXAMPLE_METADATA=bad_two_keys.json
refused "a library left out" "undefined reference to .*ShowNotification" -DEXAMPLE_WITHOUT_NOTIFICATION=ON
