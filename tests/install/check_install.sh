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

# A debug build of the example still records release metadata.
cmake -S "$source/tests/sdk_example" -B "$scratch/example" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null \
    || fail "the example does not configure against the installed package"
cmake --build "$scratch/example" >/dev/null || fail "the example does not build"
plugin="$scratch/example/libexample_plugin.so"
"$prefix/bin/lumo-host" --json "$plugin" > "$scratch/example.json" 2>"$scratch/example.err" \
    || fail "the installed host failed on the example: $(cat "$scratch/example.err")"
grep -q '"title": "Example Entry"' "$scratch/example.json" || fail "no example entry"
grep -q '"debug": false' "$scratch/example.json" || fail "the example's metadata records a debug build"
functions="$(nm -D --defined-only "$plugin" | awk '$2 ~ /^[TWi]$/ {print $3}' | sort | tr '\n' ' ')"
[ "$functions" = "qt_plugin_instance qt_plugin_query_metadata " ] || fail "the example exports: $functions"

# The helper stops on an argument it does not know.
if cmake -S "$source/tests/sdk_example" -B "$scratch/bad" -DEXAMPLE_WITH_UNKNOWN_ARGUMENT=ON \
    -DCMAKE_PREFIX_PATH="$prefix" > "$scratch/bad.log" 2>&1; then
    fail "an unknown argument was accepted"
fi
grep -q "lumo_add_client_ui_plugin: unknown arguments: BOGUS;value" "$scratch/bad.log" \
    || fail "no clear error for the unknown argument: $(cat "$scratch/bad.log")"

echo "install, package and example plug-in: all good"
