#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Installs the Debian packages that the build and the tests need, when any is missing.
# Safe to run again; needs root (or sudo) only when something is missing.
set -eu

packages="qtbase5-dev qttools5-dev qttools5-dev-tools fonts-dejavu-core libseccomp-dev"
if [ "${1:-}" = "--tests" ]; then
    # The tests build on Qt 6 as well, and make the Debian packages.
    packages="$packages qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools"
    packages="$packages build-essential binutils procps valgrind xvfb time doxygen abigail-tools dpkg-dev debhelper lintian reuse libjs-jquery"
    # The shell completion is tried in zsh as well as in bash.
    packages="$packages zsh"
    # The example plug-in is also built with qmake (in the Qt packages above) and meson.
    packages="$packages meson pkgconf"
    # The fuzz targets: clang and its run-time libraries (libFuzzer), of Debian's default version.
    packages="$packages clang libclang-rt-dev"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
as_root=""
[ "$(id -u)" -ne 0 ] && as_root="sudo"
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
