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
        || fail "the example's own tests, on the test kit and the validator, fail: $(cat "$work/example-test.log")"
    check_validation_test "$work/example/example_plugin_validation.xml" CMake "$work/example-test.log"
    check_build_tree "$work/example" "$example_host" "$example_suffix" CMake "$work"
    # (Listed, not run: it would rewrite the example's .ts file.)
    cmake --build "$work/example" --target help >"$work/example-targets.txt" 2>&1 \
        && grep -q 'example_plugin_lupdate' "$work/example-targets.txt" \
        || fail "the helper gives the example no example_plugin_lupdate target"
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

# check_validation_test JUNIT_FILE WHAT LOG
# The build system's validation test ran the validator at its strictest level, which wrote
# its JUnit report.
check_validation_test() {
    grep -q '<testsuite ' "$1" 2>/dev/null || fail "the $2 build's validation test wrote no JUnit report $1: $(cat "$3")"
    grep -q 'failures="0"' "$1" || fail "the $2 build's validation report has failures: $(cat "$1")"
    [ "$(grep -c '<testcase ' "$1")" -ge 18 ] || fail "the $2 build's validation did not run the strictest level: $(cat "$1")"
}

# check_build_tree BUILD_DIR HOST SUFFIX WHAT WORK_DIR
# A plug-in on its build tree runs as installed, whatever built it: it finds the GUI
# library's stand-in by itself, its translation in translations/ beside it, and its skin in
# the build tree's skin root.
check_build_tree() {
    tree="$1" tree_host="$2" tree_skin="$1/share/lumo-host$3" what="$4" work="$5"
    [ -e "$tree_skin/Skin/example/example.png" ] || fail "the $what build does not copy the example's skin into its build tree"
    env -u LD_LIBRARY_PATH "$tree_host" --json --lang de --skin-root "$tree_skin" "$tree/libexample_plugin.so" \
        >"$work/$what-tree.json" 2>&1 \
        || fail "the host did not run the $what build tree's plug-in: $(cat "$work/$what-tree.json")"
    grep -q '"title": "Beispieleintrag"' "$work/$what-tree.json" \
        || fail "the $what build tree's plug-in is not translated: $(cat "$work/$what-tree.json")"
    grep -q "\"resolvedImage1\": \"$tree_skin/Skin/example/example.png\"" "$work/$what-tree.json" \
        || fail "the host on the $what build tree did not find the example's skin: $(cat "$work/$what-tree.json")"
}

# check_built_example PLUGIN INSTALL_PREFIX HOST STAND_IN_DIR SUFFIX WHAT WORK_DIR
# Checks an example installed under INSTALL_PREFIX by another build system, as the CMake
# build is checked: beside it its translation named after its key, its skin, no library
# search path, hardened, two entry points, release metadata and the validator's strictest
# level.
check_built_example() {
    built="$1" built_prefix="$2" built_host="$3" stand_in="$4" built_suffix="$5" what="$6" work="$7"
    [ -e "$built" ] || fail "the $what example is not installed under its own prefix"
    [ -e "$(dirname "$built")/translations/ExamplePlugin_de.qm" ] \
        || fail "the $what example's translation is not installed beside it, named after its key"
    [ -e "$built_prefix/share/lumo-host$built_suffix/Skin/example/example.png" ] || fail "the $what example's skin is not installed"
    if readelf -d "$built" | grep -q 'R.*PATH'; then fail "the installed $what example has a library search path"; fi
    readelf --dyn-syms -W "$built" | grep -q __stack_chk_fail || fail "the $what example has no stack protection"
    functions="$(exported_functions "$built")"
    query="qt_plugin_query_metadata"
    [ -z "$built_suffix" ] || query="qt_plugin_query_metadata_v2"
    [ "$functions" = "qt_plugin_instance $query " ] || fail "the $what example exports: $functions"
    LD_LIBRARY_PATH="$stand_in" "$built_host" --json --lang de --skin-root "$built_prefix/share/lumo-host$built_suffix" "$built" \
        >"$work/$what.json" 2>"$work/$what.err" || fail "the installed host failed on the $what example: $(cat "$work/$what.err")"
    grep -q '"title": "Beispieleintrag"' "$work/$what.json" || fail "no translated $what example entry"
    grep -q '"debug": false' "$work/$what.json" || fail "the $what example's metadata records a debug build"
    LD_LIBRARY_PATH="$stand_in" "$built_host" --validate --level 3 "$built" >"$work/$what-validate.txt" 2>&1 \
        || fail "the $what example does not pass the validator's strictest level: $(cat "$work/$what-validate.txt")"
}

# check_other_builds EXAMPLE_DIR SDK_PREFIX HOST LIBDIR WORK_DIR QT_MAJOR [MESON_OPTION...]
# Builds the example with qmake, on the SDK's feature, and with meson, on its pkg-config
# files, in debug builds (whose metadata must still say release), and checks each as the
# CMake build is checked. meson runs the pkg-config that PKG_CONFIG names, if set.
check_other_builds() {
    other_source="$1" sdk_prefix="$2" other_host="$3" other_libdir="$4" work="$5" other_major="$6"
    shift 6
    other_suffix="" other_qmake=qmake
    [ "$other_major" = 5 ] || other_suffix="$other_major" other_qmake=qmake6
    stand_in="$sdk_prefix/$other_libdir/LumoPluginContract$other_suffix/lumogui-stand-in"
    plugin_subdir="$other_libdir/lumo$other_suffix/plugins"

    # qmake finds features under its Qt's data folder, where the SDK installs the feature.
    features="$sdk_prefix/$other_libdir/qt$other_major/mkspecs/features"
    [ -f "$features/lumo_client_ui_plugin.prf" ] || fail "the qmake feature is not installed in $features"
    mkdir -p "$work/qmake"
    (cd "$work/qmake" && QMAKEFEATURES="$features" "$other_qmake" "$other_source/example_plugin.pro" \
        -after CONFIG+=debug CONFIG-=release DEFINES+=EXAMPLE_EXPECT_ASSERTS LUMO_PLUGIN_PREFIX="$work/qmake-install" \
        && make -j4 && make check && make install) >"$work/qmake.log" 2>&1 \
        || fail "the example does not build, pass make check and install with $other_qmake: $(cat "$work/qmake.log")"
    check_validation_test "$work/qmake/example_plugin_validation.xml" qmake "$work/qmake.log"
    check_build_tree "$work/qmake" "$other_host" "$other_suffix" qmake "$work"
    check_built_example "$work/qmake-install/$plugin_subdir/libexample_plugin.so" "$work/qmake-install" \
        "$other_host" "$stand_in" "$other_suffix" qmake "$work"

    # pkg-config prints each folder as it is, with no detour through its own folder.
    if grep -n -e '/\.\./' -e 'pcfiledir' "$sdk_prefix/$other_libdir/pkgconfig/"Lumo*.pc; then
        fail "the pkg-config files name the folders above (the lines above)"
    fi
    PKG_CONFIG_PATH="$sdk_prefix/$other_libdir/pkgconfig" meson setup "$work/meson" "$other_source" \
        --prefix="$work/meson-install" --buildtype=debug -Dcpp_args=-DEXAMPLE_EXPECT_ASSERTS \
        -Dqt_major="$other_major" "$@" >"$work/meson.log" 2>&1 \
        && meson compile -C "$work/meson" -j 4 >>"$work/meson.log" 2>&1 \
        && meson test -C "$work/meson" --print-errorlogs >>"$work/meson.log" 2>&1 \
        && meson install -C "$work/meson" >>"$work/meson.log" 2>&1 \
        || fail "the example does not build with meson: $(cat "$work/meson.log")"
    check_build_tree "$work/meson" "$other_host" "$other_suffix" meson "$work"
    if grep -q 'tst_example_plugin' "$work/meson.log"; then
        check_validation_test "$work/meson/example_plugin_validation.xml" meson "$work/meson.log"
    fi
    check_built_example "$work/meson-install/$plugin_subdir/libexample_plugin.so" "$work/meson-install" \
        "$other_host" "$stand_in" "$other_suffix" meson "$work"
}
