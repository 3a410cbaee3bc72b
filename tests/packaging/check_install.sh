#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Installs the build into a scratch prefix, checks the layout, builds the example plug-in
# out of tree against the installed package alone (with CMake, qmake and meson), and loads
# it with the installed host;
# builds the host example on the installed package and runs it on the installed module;
# builds the plug-in guide's plug-in from its pages and compiles the hosting guide's code
# on the installed package.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR LIBDIR QT_MAJOR [DOCDIR]
set -eu
build="$1"
source="$2"
libdir="$3"
major="$4"
docdir="${5:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/example_plugin.sh"
. "$(dirname "$0")/host_example.sh"
. "$(dirname "$0")/guide_snippets.sh"

# Qt 5 keeps the names it has always had; Qt 6 takes a 6 in each, so both install side by side.
suffix=""
[ "$major" = 5 ] || suffix="$major"
sdk="LumoPluginContract$suffix"
include="include"
[ "$major" = 5 ] || include="include/$sdk"
host="lumo-host$suffix"
plugin_dir="$libdir/lumo$suffix/plugins"
export EXAMPLE_SDK_NAME="$sdk" EXAMPLE_SUFFIX="$suffix"

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    "bin/$host" \
    "$plugin_dir/libAlarmManagerUI.so" \
    "$plugin_dir/translations/AlarmManagerUI_de.qm" \
    "$libdir/libLumoPluginContract$suffix.a" \
    "$libdir/libLumoPluginNotification$suffix.a" \
    "$libdir/$sdk/lumogui-stand-in/libLumoGui.so.1" \
    "$include/LumoPluginContract/lumogui-stand-in/LumoGui/lumo_message_notify.h" \
    "$libdir/cmake/$sdk/${sdk}Config.cmake" \
    "$libdir/cmake/$sdk/${sdk}ConfigVersion.cmake" \
    "$libdir/cmake/$sdk/${sdk}Targets.cmake" \
    "$libdir/cmake/$sdk/LumoPluginContractMacros.cmake" \
    "$libdir/cmake/$sdk/LumoPluginContractQt.cmake" \
    "$libdir/$sdk/lumo_client_ui_plugin.map" \
    "$libdir/pkgconfig/$sdk.pc" \
    "$libdir/pkgconfig/LumoPluginNotification$suffix.pc" \
    "$libdir/pkgconfig/LumoPluginTestKit$suffix.pc" \
    "$libdir/pkgconfig/LumoPluginHost$suffix.pc" \
    "$libdir/qt$major/mkspecs/features/lumo_client_ui_plugin.prf" \
    "$include/LumoPluginContract/plugin_api.h" \
    "$include/LumoPluginContract/host_interfaces.h" \
    "$include/LumoPluginContract/resource_manager_registry.h" \
    "$include/LumoPluginContract/manager_table.h" \
    "$include/LumoPluginContract/notification.h" \
    "$include/LumoPluginContract/lumoplugincontract_version.h" \
    "$include/LumoPluginTestKit/host_sequence.h" \
    "$libdir/libLumoPluginTestKit$suffix.a" \
    "$include/LumoPluginHost/plugin_loader.h" \
    "$include/LumoPluginHost/step_observer.h" \
    "$include/LumoPluginHost/host_sequence.h" \
    "$libdir/libLumoPluginHost$suffix.a" \
    "share/$host/Skin/theme1/homepage/alarmcfg.png" \
    "share/man/man1/$host.1"
do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# The API documentation, where Doxygen made it.
if [ -n "$docdir" ]; then
    [ -e "$prefix/$docdir/html/index.html" ] || fail "the API documentation is not installed in $docdir"
    # Its pages are named and titled after what they document, never after the build's folders.
    for tree in "$source" "$build"; do
        tree_id="$(echo "$tree" | tr '/.-' '___')"
        if find "$prefix/$docdir/html" -name "*$tree_id*" | grep .; then
            fail "the API documentation's file names hold the build's folders (above)"
        fi
        if grep -l -F "$tree" "$prefix/$docdir/html"/*.html; then
            fail "the API documentation's pages name the build's folder $tree (above)"
        fi
    done
    for guide in md_plugin_sdk md_hosting_a_plugin md_packaging; do
        [ -e "$prefix/$docdir/html/$guide.html" ] || fail "the API documentation has no page $guide.html"
    done
fi
# The GUI library's stand-in never stands where the suite's real library would.
for file in "$prefix/$libdir"/libLumoGui* "$prefix/include/LumoGui"; do
    if [ -e "$file" ]; then fail "the GUI library's stand-in is installed as the real one: $file"; fi
done
# The host library's private headers stay in the build: none is installed, and no exported
# target names the folder that reaches them, nor any folder outside the prefix.
private="$(find "$prefix" -name '*_p.h')"
[ -z "$private" ] || fail "private headers are installed: $private"
if grep -n 'private_include\|PluginHostPrivate\|INTERFACE_INCLUDE_DIRECTORIES "/' \
    "$prefix/$libdir/cmake/$sdk/${sdk}Targets.cmake"; then
    fail "the exported targets name a private or outside folder"
fi
# The module links nothing outside the system's folders, so it needs no RUNPATH.
if readelf -d "$prefix/$plugin_dir/libAlarmManagerUI.so" | grep -q 'R.*PATH'; then
    fail "the installed module has a library search path"
fi
grep -q "find_dependency(Qt$major " "$prefix/$libdir/cmake/$sdk/${sdk}Config.cmake" \
    || fail "the package does not find Qt $major for its users"

# The plug-in guide's plug-in, built from its own pages, works; every piece of code in the
# hosting guide compiles on the installed package alone. (In the background, waited for below.)
(
    check_plugin_guide "$source/docs/writing_a_plugin.md" "$prefix" "$prefix/bin/$host" "$scratch" "$major" \
        "$source/tests/sdk/sdk_example/Skin/example/example.png"
    check_guide_snippets "$source/docs/hosting_a_plugin.md" "$prefix" "$scratch" "$source/tests/sdk/host_example" \
        -DSDK_PACKAGE="$sdk"
) >"$scratch/guides.log" 2>&1 &
guides=$!

# The installed host finds the installed module, its translation and its skin by itself.
"$prefix/bin/$host" --json --lang de > "$scratch/module.json" 2>"$scratch/module.err" \
    || fail "the installed host failed on the installed module: $(cat "$scratch/module.err")"
grep -q '"title": "Ereigniskonfiguration"' "$scratch/module.json" || fail "no translated title"
grep -q "\"resolvedImage1\": \"$prefix/share/$host/Skin/theme1/homepage/alarmcfg.png\"" "$scratch/module.json" \
    || fail "the skin image did not resolve in the installed skin"

# A debug build of the example records release metadata, yet its own code keeps Q_ASSERT.
check_example "$source" "$prefix" "$prefix/bin/$host" "$libdir" "$scratch" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-DEXAMPLE_EXPECT_ASSERTS -DEXAMPLE_QT_MAJOR="$major"
# Hardened by the helper alone: no flag of this tree's top level reaches the example.
readelf -l -W "$example_plugin" | grep -q GNU_RELRO || fail "the example has no RELRO segment"
readelf -d -W "$example_plugin" | grep -Eq '\(BIND_NOW\)|Flags:.* NOW' || fail "the example is not bound immediately"
readelf -l -W "$example_plugin" | awk '$1 == "GNU_STACK" && $7 == "RW" {found = 1} END {exit !found}' \
    || fail "the example's stack may be executable"
readelf --dyn-syms -W "$example_plugin" | grep -q __stack_chk_fail || fail "the example has no stack protection"

# The same example with qmake and with meson, on the installed SDK alone; the meson build
# runs the example's test on the test kit's pkg-config file.
check_other_builds "$source/tests/sdk/sdk_example" "$prefix" "$prefix/bin/$host" "$libdir" "$scratch" "$major" -Dtests=true

# A host built on the installed package alone finds and shows the installed module.
check_host_example "$source/tests/sdk/host_example" "$prefix" "$scratch" -DCMAKE_BUILD_TYPE=Release -DEXAMPLE_QT_MAJOR="$major"

# What the helper refuses, each with a message that says what is wrong.
refused() {
    what="$1" message="$2"
    shift 2
    rm -rf "$scratch/bad"
    if cmake -S "$source/tests/sdk/sdk_example" -B "$scratch/bad" -DCMAKE_PREFIX_PATH="$prefix" \
        -DEXAMPLE_QT_MAJOR="$major" "$@" \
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
refused "a validator's level that it does not have" "lumo_add_plugin_validation: LEVEL is 1, 2 or 3, not '4'" \
    -DEXAMPLE_TESTS=ON -DEXAMPLE_VALIDATION_LEVEL=4

# The qmake feature refuses the same metadata files when qmake runs, with the same messages.
qmake_refused() {
    metadata="$1" message="$2"
    shift 2
    qmake=qmake
    [ "$major" = 5 ] || qmake=qmake6
    rm -rf "$scratch/bad-qmake" && mkdir "$scratch/bad-qmake"
    if (cd "$scratch/bad-qmake" && QMAKEFEATURES="$prefix/$libdir/qt$major/mkspecs/features" \
        "$qmake" "$source/tests/sdk/sdk_example/example_plugin.pro" -after LUMO_PLUGIN_METADATA="$metadata" "$@") \
        >"$scratch/bad-qmake.log" 2>&1; then
        fail "the qmake feature accepted $metadata"
    fi
    grep -q -- "$message" "$scratch/bad-qmake.log" || fail "no clear qmake error for $metadata: $(cat "$scratch/bad-qmake.log")"
}
qmake_refused bad_not_json.json "bad_not_json.json: not a JSON object"
qmake_refused bad_lowercase_keys.json 'bad_lowercase_keys.json: "keys" is not "Keys"'
qmake_refused bad_two_keys.json 'bad_two_keys.json: "Keys" must be a list of exactly one text'
qmake_refused example_plugin.json "LUMO_PLUGIN_VALIDATION_LEVEL is 1, 2 or 3, not '0'" LUMO_PLUGIN_VALIDATION_LEVEL=0

# The guides' code, checked beside all of the above.
wait "$guides" || fail "the guides' code: $(cat "$scratch/guides.log")"
