#!/bin/sh
# Makes the Debian package with CPack and installs it with dpkg into a scratch root,
# then checks its control fields and that its files stand where the layout says.
# Usage: check_deb.sh BUILD_DIR LIBDIR VERSION
set -eu
build="$1"
libdir="$2"
version="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) \
    || fail "cpack failed: $(cat "$scratch/cpack.log")"
deb="$(ls "$scratch"/out/*.deb)"
[ -f "$deb" ] || fail "no package was made"

info="$(dpkg-deb --info "$deb")"
echo "$info" | grep -q "Package: lumo-alarm-manager-ui" || fail "package name: $info"
echo "$info" | grep -q "Version: $version" || fail "version: $info"
echo "$info" | grep -q "Maintainer: " || fail "no maintainer"
for dependency in libqt5core5a libqt5gui5 libqt5widgets5; do
    echo "$info" | grep "Depends:" | grep -q "$dependency" || fail "no dependency on $dependency"
done

# dpkg installs it into a root of its own, with an empty package database.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root \
    --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$scratch/dpkg.log")"
dpkg --root="$root" -s lumo-alarm-manager-ui | grep -q "Status: install ok installed" \
    || fail "dpkg does not list the package as installed"

for file in \
    usr/bin/lumo-host \
    "usr/$libdir/lumo/plugins/libAlarmManagerUI.so" \
    "usr/$libdir/lumo/plugins/translations/AlarmManagerUI_de.qm" \
    "usr/$libdir/libLumoGui.so.1" \
    "usr/$libdir/cmake/LumoPluginContract/LumoPluginContractConfig.cmake" \
    usr/include/LumoPluginContract/plugin_api.h \
    usr/include/LumoPluginContract/host_interfaces.h \
    usr/share/lumo-host/Skin/theme1/homepage/alarmcfg.png
do
    [ -e "$root/$file" ] || fail "/$file is not in the package"
done

# The packaged host runs from where dpkg put it.
"$root/usr/bin/lumo-host" --json >"$scratch/host.json" 2>/dev/null || fail "the packaged host failed"
grep -q '"title": "Event Config"' "$scratch/host.json" || fail "the packaged host found no entry"

echo "Debian package: all good ($(basename "$deb"))"
