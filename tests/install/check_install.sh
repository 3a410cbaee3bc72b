#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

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
. "$(dirname "$0")/example_plugin.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    bin/lumo-host \
    "$libdir/lumo/plugins/libAlarmManagerUI.so" \
    "$libdir/lumo/plugins/translations/AlarmManagerUI_de.qm" \
    "$libdir/libLumoPluginContract.a" \
    "$libdir/libLumoPluginNotification.a" \
    "$libdir/LumoPluginContract/lumogui-stand-in/libLumoGui.so.1" \
    include/LumoPluginContract/lumogui-stand-in/LumoGui/lumo_message_notify.h \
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
    share/lumo-host/Skin/theme1/homepage/alarmcfg.png \
    share/man/man1/lumo-host.1
do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# The GUI library's stand-in never stands where the suite's real library would.
for file in "$prefix/$libdir"/libLumoGui* "$prefix/include/LumoGui"; do
    if [ -e "$file" ]; then fail "the GUI library's stand-in is installed as the real one: $file"; fi
done
# The module links nothing outside the system's folders, so it needs no RUNPATH.
if readelf -d "$prefix/$libdir/lumo/plugins/libAlarmManagerUI.so" | grep -q 'R.*PATH'; then
    fail "the installed module has a library search path"
fi
grep -q 'find_dependency(Qt5' "$prefix/$libdir/cmake/LumoPluginContract/LumoPluginContractConfig.cmake" \
    || fail "the package does not find Qt 5 for its users"

# The installed host finds the installed module, its translation and its skin by itself.
"$prefix/bin/lumo-host" --json --lang de > "$scratch/module.json" 2>"$scratch/module.err" \
    || fail "the installed host failed on the installed module: $(cat "$scratch/module.err")"
grep -q '"title": "Ereigniskonfiguration"' "$scratch/module.json" || fail "no translated title"
grep -q "\"resolvedImage1\": \"$prefix/share/lumo-host/Skin/theme1/homepage/alarmcfg.png\"" "$scratch/module.json" \
    || fail "the skin image did not resolve in the installed skin"

# A debug build of the example records release metadata, yet its own code keeps Q_ASSERT.
check_example "$source" "$prefix" "$prefix/bin/lumo-host" "$libdir" "$scratch" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-DEXAMPLE_EXPECT_ASSERTS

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
