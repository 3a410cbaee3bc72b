#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the Debian packages from debian/ in a copy of the source tree (build_debian_packages.sh),
# checks them with lintian and by what each holds, installs them all into a scratch root with
# dpkg, runs the installed host on the installed module (its validator with no program on
# PATH), builds the example plug-in on the installed -dev package and loads it with the
# installed host, builds the host example on it and runs it on the installed module, then
# removes and purges them all and checks that nothing is left behind.
# Usage: check_debian_packages.sh SOURCE_DIR BUILT_MODULE
# With LUMO_DEBIAN_PACKAGES set, the packages are those that build_debian_packages.sh built
# there from the same tree, as the test command does at its start.
set -eu
source="$1"
built_module="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/example_plugin.sh"
. "$(dirname "$0")/host_example.sh"

for tool in dpkg-buildpackage dh lintian zsh; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/deps.sh --tests"
done

packages_dir="${LUMO_DEBIAN_PACKAGES:-}"
if [ -z "$packages_dir" ]; then
    packages_dir="$scratch/packages"
    sh "$(dirname "$0")/build_debian_packages.sh" "$source" "$packages_dir" || exit 1
fi
[ -f "$packages_dir/build.log" ] || fail "no package build in $packages_dir"

arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
version="$(cd "$packages_dir/src" && dpkg-parsechangelog -SVersion)"
changes="$packages_dir/lumo-alarm-manager-ui_${version}_$arch.changes"
[ -f "$changes" ] || fail "no .changes file was written"

# No error and no warning; overrides stand in debian/*.lintian-overrides with a reason.
lintian --fail-on error,warning --display-info "$changes" >"$scratch/lintian.log" 2>&1 \
    || fail "lintian: $(cat "$scratch/lintian.log")"
if grep -E '^[EW]: ' "$scratch/lintian.log"; then fail "lintian reports the above"; fi

deb() { echo "$packages_dir/${1}_${version}_$arch.deb"; }
# Each on Qt 5 and on Qt 6.
packages="lumo-alarm-manager-ui lumo-host liblumoplugincontract-dev"
packages="$packages lumo-alarm-manager-ui-qt6 lumo-host6 liblumoplugincontract6-dev"
for package in $packages; do
    [ -f "$(deb "$package")" ] || fail "no package $package"
    [ -f "$(deb "$package-dbgsym")" ] || fail "no debug symbols package $package-dbgsym"
    depends="$(dpkg-deb -f "$(deb "$package")" Depends)"
    case "$depends" in
        *'${'*) fail "$package has an unsubstituted dependency: $depends" ;;
        *libqt5core5a* | *libqt6core6*) ;;
        *) fail "$package does not depend on the Qt libraries it links: $depends" ;;
    esac
    # The hosts read plug-in files themselves: no package needs the build tools.
    case "$depends" in *binutils*) fail "$package depends on binutils: $depends" ;; esac
done

holds() {
    package="$1"
    shift
    contents="$(dpkg-deb -c "$(deb "$package")" | awk '{print $6}')"
    for file in "$@"; do
        echo "$contents" | grep -qx "\./$file" || fail "$package does not hold /$file"
    done
}
holds lumo-alarm-manager-ui \
    "usr/lib/$multiarch/lumo/plugins/libAlarmManagerUI.so" \
    "usr/lib/$multiarch/lumo/plugins/translations/AlarmManagerUI_de.qm" \
    usr/share/doc/lumo-alarm-manager-ui/copyright
holds lumo-host usr/bin/lumo-host usr/share/man/man1/lumo-host.1.gz \
    usr/share/lumo-host/Skin/theme1/homepage/alarmcfg.png usr/share/bash-completion/completions/lumo-host \
    usr/share/zsh/vendor-completions/_lumo-host
holds lumo-alarm-manager-ui-qt6 \
    "usr/lib/$multiarch/lumo6/plugins/libAlarmManagerUI.so" \
    "usr/lib/$multiarch/lumo6/plugins/translations/AlarmManagerUI_de.qm"
holds lumo-host6 usr/bin/lumo-host6 usr/share/man/man1/lumo-host6.1.gz \
    usr/share/lumo-host6/Skin/theme1/homepage/alarmcfg.png usr/share/bash-completion/completions/lumo-host6 \
    usr/share/zsh/vendor-completions/_lumo-host6
holds liblumoplugincontract6-dev \
    usr/include/LumoPluginContract6/LumoPluginContract/plugin_api.h \
    usr/include/LumoPluginContract6/LumoPluginTestKit/host_sequence.h \
    usr/include/LumoPluginContract6/LumoPluginHost/plugin_loader.h \
    "usr/lib/$multiarch/libLumoPluginContract6.a" \
    "usr/lib/$multiarch/libLumoPluginHost6.a" \
    "usr/lib/$multiarch/libLumoPluginTestKit6.a" \
    "usr/lib/$multiarch/cmake/LumoPluginContract6/LumoPluginContract6Config.cmake" \
    "usr/lib/$multiarch/LumoPluginContract6/lumogui-stand-in/libLumoGui.so.1" \
    usr/share/doc/liblumoplugincontract6-dev/html/index.html
holds liblumoplugincontract-dev \
    usr/include/LumoPluginContract/plugin_api.h \
    usr/include/LumoPluginContract/host_interfaces.h \
    usr/include/LumoPluginContract/lumoplugincontract_version.h \
    usr/include/LumoPluginTestKit/host_sequence.h \
    usr/include/LumoPluginHost/plugin_loader.h \
    "usr/lib/$multiarch/libLumoPluginContract.a" \
    "usr/lib/$multiarch/libLumoPluginHost.a" \
    "usr/lib/$multiarch/libLumoPluginNotification.a" \
    "usr/lib/$multiarch/libLumoPluginTestKit.a" \
    "usr/lib/$multiarch/cmake/LumoPluginContract/LumoPluginContractConfig.cmake" \
    "usr/lib/$multiarch/cmake/LumoPluginContract/LumoPluginContractMacros.cmake" \
    "usr/lib/$multiarch/LumoPluginContract/lumogui-stand-in/libLumoGui.so.1" \
    usr/include/LumoPluginContract/lumogui-stand-in/LumoGui/lumo_message_notify.h \
    usr/share/doc/liblumoplugincontract-dev/html/index.html \
    usr/share/doc-base/liblumoplugincontract-dev.liblumoplugincontract-dev
# The GUI library's stand-in lies only in the -dev package's private folders, and is no
# system library there: no shlibs entry, no ldconfig trigger.
for package in lumo-alarm-manager-ui lumo-host lumo-alarm-manager-ui-qt6 lumo-host6; do
    if dpkg-deb -c "$(deb "$package")" | grep -i -e 'lumogui'; then
        fail "$package holds the GUI library's stand-in"
    fi
done
for package in liblumoplugincontract-dev liblumoplugincontract6-dev; do
    if dpkg-deb -c "$(deb "$package")" | awk '{print $6}' | grep -v '/lumogui-stand-in/' \
        | grep -e '/libLumoGui' -e '/LumoGui/'; then
        fail "$package holds the GUI library's stand-in where the real library would be"
    fi
    for control in shlibs triggers; do
        if dpkg-deb -I "$(deb "$package")" "$control" >/dev/null 2>&1; then
            fail "$package has a $control file: $(dpkg-deb -I "$(deb "$package")" "$control")"
        fi
    done
done

# Every library that a packaged binary needs comes from a package that it depends on, and
# each binary is stripped, its debug symbols in the -dbgsym package under its build ID.
for package in $packages; do
    unpacked="$scratch/unpacked/$package"
    mkdir -p "$unpacked"
    dpkg-deb -x "$(deb "$package")" "$unpacked"
    dpkg-deb -x "$(deb "$package-dbgsym")" "$unpacked-dbgsym"
    depends="$(dpkg-deb -f "$(deb "$package")" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | sed '/^$/d')"
    find "$unpacked" -type f | while read -r file; do
        readelf -h "$file" >/dev/null 2>&1 || continue
        case "$(readelf -h "$file" | awk '/Type:/ {print $2}')" in EXEC|DYN) ;; *) continue ;; esac
        for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            path="$(ldconfig -p | awk -v lib="$needed" '$1 == lib {print $NF; exit}')"
            [ -n "$path" ] || fail "$file needs $needed, which this machine does not have"
            owner="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | sed 's/:.*//' | head -n 1)"
            [ -n "$owner" ] || owner="$(dpkg -S "$path" 2>/dev/null | sed 's/:.*//' | head -n 1)"
            echo "$depends" | grep -qx "$owner" || fail "$package: $file needs $needed from $owner, which it does not depend on"
        done
        if readelf -S "$file" | grep -q '\.debug_info'; then fail "$file is not stripped"; fi
        build_id="$(readelf -n "$file" | awk '/Build ID:/ {print $3}')"
        [ -n "$build_id" ] || fail "$file has no build ID"
        debug="$unpacked-dbgsym/usr/lib/debug/.build-id/$(echo "$build_id" | cut -c1-2)/$(echo "$build_id" | cut -c3-).debug"
        [ -f "$debug" ] || fail "$package-dbgsym has no debug symbols for $file"
    done
done

# The build's flags and dh_strip change no byte of what hosts read: the metadata block and
# the exports are those of the tested build.
packaged="$scratch/packaged"
dpkg-deb -x "$(deb lumo-alarm-manager-ui)" "$packaged"
packaged_module="$packaged/usr/lib/$multiarch/lumo/plugins/libAlarmManagerUI.so"
objcopy -O binary --only-section=.qtmetadata "$built_module" "$scratch/built.metadata"
objcopy -O binary --only-section=.qtmetadata "$packaged_module" "$scratch/packaged.metadata"
cmp -s "$scratch/built.metadata" "$scratch/packaged.metadata" \
    || fail "the packaged module's metadata block differs from the tested build's"
[ "$(exported_functions "$packaged_module")" = "qt_plugin_instance qt_plugin_query_metadata " ] \
    || fail "the packaged module exports: $(exported_functions "$packaged_module")"
dpkg-deb -x "$(deb lumo-alarm-manager-ui-qt6)" "$packaged"
packaged_module6="$packaged/usr/lib/$multiarch/lumo6/plugins/libAlarmManagerUI.so"
[ "$(exported_functions "$packaged_module6")" = "qt_plugin_instance qt_plugin_query_metadata_v2 " ] \
    || fail "the packaged Qt 6 module exports: $(exported_functions "$packaged_module6")"
# The Qt 6 module's note is that of the package build's own Qt 6 tree.
objcopy -O binary --only-section=.note.qt.metadata \
    "$packages_dir/src/obj-qt6/lib/$multiarch/lumo6/plugins/libAlarmManagerUI.so" "$scratch/built6.metadata"
objcopy -O binary --only-section=.note.qt.metadata "$packaged_module6" "$scratch/packaged6.metadata"
[ -s "$scratch/built6.metadata" ] && cmp -s "$scratch/built6.metadata" "$scratch/packaged6.metadata" \
    || fail "the packaged Qt 6 module's metadata note differs from its build's"

# A scratch root whose package database knows what this machine has installed, so that
# dpkg checks every dependency for real.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" {print $2}' \
    | while read -r installed; do : >"$root/var/lib/dpkg/info/$installed.list"; done
find "$root" | sort >"$scratch/before.txt"
in_root() { dpkg --root="$root" --force-script-chrootless --log=/dev/null "$@"; }
all_debs="" dbgsyms=""
for package in $packages; do
    all_debs="$all_debs $(deb "$package") $(deb "$package-dbgsym")"
    dbgsyms="$dbgsyms $package-dbgsym"
done
# shellcheck disable=SC2086
in_root -i $all_debs >"$scratch/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$scratch/dpkg.log")"
for package in $packages; do
    dpkg --root="$root" -s "$package" 2>/dev/null | grep -q "Status: install ok installed" \
        || fail "$package is not installed"
done

# Each installed host on its installed module, with its translation, its skin and the
# validator's strictest level; and on the other major version's module, which it refuses.
# The validator runs with an empty PATH: a user's machine need not have the build tools.
check_host() {
    host="$root/usr/bin/lumo-host$1" other="$root/usr/lib/$multiarch/lumo$2/plugins/libAlarmManagerUI.so"
    module="$root/usr/lib/$multiarch/lumo$1/plugins/libAlarmManagerUI.so"
    "$host" --json --lang de >"$scratch/module.json" 2>"$scratch/module.err" \
        || fail "$host failed on its installed module: $(cat "$scratch/module.err")"
    grep -q '"title": "Ereigniskonfiguration"' "$scratch/module.json" || fail "no translated title: $(cat "$scratch/module.json")"
    grep -q "\"resolvedImage1\": \"$root/usr/share/lumo-host$1/Skin/theme1/homepage/alarmcfg.png\"" "$scratch/module.json" \
        || fail "the skin image did not resolve in the installed skin of $host"
    env PATH= "$host" --validate --level 3 "$module" >"$scratch/validate-module.txt" 2>&1 \
        || fail "the installed module does not pass the validator of $host with no PATH: $(cat "$scratch/validate-module.txt")"
    if "$host" --json "$other" >"$scratch/other.json" 2>&1 || ! grep -q '"reason": "other-qt"' "$scratch/other.json"; then
        fail "$host did not refuse the other Qt's module: $(cat "$scratch/other.json")"
    fi
    # The manual page names the folders that the packages installed, as --help does, and in
    # SEE ALSO only guides and examples that they installed.
    man_page="$(zcat "$root/usr/share/man/man1/lumo-host$1.1.gz" | sed 's/\\-/-/g')"
    if echo "$man_page" | grep -n '<multiarch>'; then fail "the manual page of $host names no real folder (above)"; fi
    own_folder="/usr/lib/$multiarch/lumo$1/plugins"
    "$host" --help | tr -d ' \n' | grep -qF "$root$own_folder" || fail "$host --help does not name $own_folder"
    echo "$man_page" | grep -qF "$own_folder" || fail "the manual page of $host does not name $own_folder"
    see_also="$(echo "$man_page" | sed -n '/^\.SH SEE ALSO/,$p')"
    html="$(echo "$see_also" | sed -n 's|^\.IR* \(/[^ ]*/html/\).*|\1|p')"
    [ -n "$html" ] && [ -d "$root$html" ] || fail "the manual page of $host names no installed API documentation: $see_also"
    for page in $(echo "$see_also" | sed -n 's/^\.IR* \([a-z_]*\.html\).*/\1/p'); do
        [ -e "$root$html$page" ] || fail "the manual page of $host names $html$page, which is not installed"
    done
    examples="$(echo "$see_also" | sed -n 's|^\.IR* \(/[^ ]*/examples/[^ ]*/\).*|\1|p')"
    [ "$(echo "$examples" | wc -w)" = 2 ] || fail "the manual page of $host does not name the two examples: $see_also"
    for folder in $examples; do
        [ -f "$root${folder}CMakeLists.txt" ] || fail "the manual page of $host names $folder, which holds no example"
    done
    # The installed completion, in bash and zsh, on the installed host.
    bash "$source/tests/host/completion.sh" "$host" "$root/usr/share/bash-completion/completions/lumo-host$1" \
        || fail "the installed bash completion of $host fails its test"
    zsh "$source/tests/host/completion.zsh" "$host" "$root/usr/share/zsh/vendor-completions/_lumo-host$1" \
        || fail "the installed zsh completion of $host fails its test"
}
check_host "" 6
check_host 6 ""

mkdir -p "$scratch/work" "$scratch/work6"
check_example "$source" "$root/usr" "$root/usr/bin/lumo-host" "lib/$multiarch" "$scratch/work" -DCMAKE_BUILD_TYPE=Release
EXAMPLE_SDK_NAME=LumoPluginContract6 EXAMPLE_SUFFIX=6 check_example "$source" "$root/usr" "$root/usr/bin/lumo-host6" \
    "lib/$multiarch" "$scratch/work6" -DCMAKE_BUILD_TYPE=Release -DEXAMPLE_QT_MAJOR=6
# The host example that each -dev package ships, built from there for that package's Qt
# major version by default, finds and shows the module installed beside it.
check_host_example "$root/usr/share/doc/liblumoplugincontract-dev/examples/host_example" "$root/usr" "$scratch/work" \
    -DCMAKE_BUILD_TYPE=Release
EXAMPLE_SUFFIX=6 check_host_example "$root/usr/share/doc/liblumoplugincontract6-dev/examples/host_example" "$root/usr" \
    "$scratch/work6" -DCMAKE_BUILD_TYPE=Release

# Plug-ins without CMake: each -dev package's qmake feature lies where its major's qmake
# looks for features, and the example it ships builds with qmake and with meson on the
# installed packages and passes the same checks as the CMake build.
# The pkg-config files name /usr, where the packages lie once installed for real: in the
# scratch root, a path that the root holds is read from the root (PKG_CONFIG_SYSROOT_DIR
# would move Qt's own paths there too).
cat >"$scratch/root-pkg-config" <<EOF
#!/bin/sh
out="\$(PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 pkg-config "\$@")" || exit
[ -z "\$out" ] || printf '%s\n' "\$out" | awk -v root="$root" '{
    for (i = 1; i <= NF; i++) {
        at = index(\$i, "/usr")
        if (at > 0 && system("test -e \"" root substr(\$i, at) "\"") == 0)
            \$i = substr(\$i, 1, at - 1) root substr(\$i, at)
    }
    print
}'
EOF
chmod +x "$scratch/root-pkg-config"
export PKG_CONFIG="$scratch/root-pkg-config"
for major in 5 6; do
    suffix="" qmake=qmake
    [ "$major" = 5 ] || suffix="$major" qmake=qmake6
    dev="liblumoplugincontract$suffix-dev"
    holds "$dev" "usr/lib/$multiarch/LumoPluginContract$suffix/lumo_client_ui_plugin.map" \
        "usr/lib/$multiarch/pkgconfig/LumoPluginContract$suffix.pc" \
        "usr/lib/$multiarch/pkgconfig/LumoPluginNotification$suffix.pc" \
        "usr/lib/$multiarch/pkgconfig/LumoPluginTestKit$suffix.pc" \
        "usr/lib/$multiarch/pkgconfig/LumoPluginHost$suffix.pc" \
        "usr/share/doc/$dev/examples/sdk_example/CMakeLists.txt" \
        "usr/share/doc/$dev/examples/sdk_example/example_plugin.pro" \
        "usr/share/doc/$dev/examples/sdk_example/meson.build" \
        "usr/share/doc/$dev/examples/sdk_example/translations/ExamplePlugin_de.ts" \
        "usr/share/doc/$dev/examples/host_example/CMakeLists.txt" \
        "usr/share/doc/$dev/examples/host_example/main.cpp" \
        "usr/share/doc/$dev/examples/host_example/host_managers.h"
    if dpkg-deb -c "$(deb "$dev")" | grep '/examples/.*bad_'; then fail "$dev ships the SDK tests' broken metadata files"; fi
    # The API documentation's pages are named after what they document, not the build's folders.
    if dpkg-deb -c "$(deb "$dev")" | grep -e '/html/md__' -e '/html/.*obj-qt'; then
        fail "$dev ships API documentation named after the build's folders (above)"
    fi
    holds "$dev" "usr/share/doc/$dev/html/md_plugin_sdk.html" "usr/share/doc/$dev/html/md_hosting_a_plugin.html" \
        "usr/share/doc/$dev/html/md_packaging.html"
    features="$("$qmake" -query QT_HOST_DATA)/mkspecs/features"
    [ -f "$root$features/lumo_client_ui_plugin.prf" ] || fail "$dev does not put the qmake feature in $features"
    mkdir -p "$scratch/other$major"
    check_other_builds "$root/usr/share/doc/$dev/examples/sdk_example" "$root/usr" "$root/usr/bin/lumo-host$suffix" \
        "lib/$multiarch" "$scratch/other$major" "$major"
done

# The -dev packages stand on their own: plug-ins build on them with no plug-in installed,
# and the example each ships takes that package's Qt major version unless told otherwise.
in_root -r lumo-alarm-manager-ui lumo-alarm-manager-ui-dbgsym lumo-alarm-manager-ui-qt6 lumo-alarm-manager-ui-qt6-dbgsym \
    >"$scratch/remove-module.log" 2>&1 || fail "dpkg -r of the modules failed: $(cat "$scratch/remove-module.log")"
for major in 5 6; do
    dev=liblumoplugincontract-dev
    [ "$major" = 5 ] || dev="liblumoplugincontract$major-dev"
    cmake -S "$root/usr/share/doc/$dev/examples/sdk_example" -B "$scratch/work/alone$major" -DCMAKE_PREFIX_PATH="$root/usr" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$scratch/alone.log" 2>&1 \
        || fail "the example does not configure on the Qt $major -dev package alone: $(cat "$scratch/alone.log")"
    grep -qx "EXAMPLE_QT_MAJOR:STRING=$major" "$scratch/work/alone$major/CMakeCache.txt" \
        || fail "the example that $dev ships does not build for Qt $major by default"
    grep -q "^ *option('qt_major',.* value: '$major'" "$root/usr/share/doc/$dev/examples/sdk_example/meson_options.txt" \
        || fail "the meson recipe that $dev ships does not build for Qt $major by default"
done

# Removed, then purged: nothing of ours is left in the root.
# shellcheck disable=SC2086
in_root -r $packages $dbgsyms >"$scratch/remove.log" 2>&1 || fail "dpkg -r failed: $(cat "$scratch/remove.log")"
# shellcheck disable=SC2086
in_root -P $packages $dbgsyms >"$scratch/purge.log" 2>&1 \
    || fail "dpkg -P failed: $(cat "$scratch/purge.log")"
for package in $packages; do
    if dpkg --root="$root" -s "$package" >/dev/null 2>&1; then fail "$package is still known after the purge"; fi
done
# dpkg's own database files aside.
find "$root" | grep -v -e "^$root/var/lib/dpkg/status" -e "^$root/var/lib/dpkg/lock" \
    -e "^$root/var/lib/dpkg/triggers" -e "^$root/var/lib/dpkg/info/format$" | sort >"$scratch/after.txt" || true
left="$(comm -13 "$scratch/before.txt" "$scratch/after.txt")"
[ -z "$left" ] || fail "the purge left behind: $left"

echo "Debian packages: all good ($packages, with -dbgsym; lintian clean)"
