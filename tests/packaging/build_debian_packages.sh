#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the Debian packages from debian/ in a copy of the source tree, OUT/src, with the
# packages beside it in OUT and the build's output in OUT/build.log. The tests leave the
# package build out: they run on the release trees already. check_debian_packages.sh runs
# it, or takes its output from an earlier run (the test command's, which starts it at once
# instead of after the Qt 5 build).
# Usage: build_debian_packages.sh SOURCE_DIR OUT
set -eu
source="$1"
out="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

command -v dpkg-buildpackage >/dev/null || fail "dpkg-buildpackage is missing: run scripts/deps.sh --tests"
rm -rf "$out"
mkdir -p "$out/src"
out="$(cd "$out" && pwd)"
# dpkg-buildpackage writes beside the tree it builds, so it builds a copy of the sources.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # What a fresh clone holds, with the work in progress: tracked and new files, not ignored ones.
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf -) \
        | tar -xf - -C "$out/src"
else
    (cd "$source" && tar --exclude='./build*' --exclude=./obj-* -cf - .) | tar -xf - -C "$out/src"
fi
(cd "$out/src" && dpkg-checkbuilddeps) || fail "the build dependencies are not installed"
(cd "$out/src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >"$out/build.log" 2>&1 || fail "dpkg-buildpackage failed: $(tail -40 "$out/build.log")"
