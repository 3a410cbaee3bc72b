#!/bin/sh
# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The module's main job: build it, then load it in the reference host as the suite's
# client would, print its home-page entry and draw the home page (by default to
# build/home-page.png). Arguments go to lumo-host (try --help); relative paths in them
# are taken from the folder this script was called from.
set -eu
caller="$(pwd)"
project="$(cd "$(dirname "$0")/.." && pwd)"
(cd "$project" && ./scripts/build.sh)
cd "$caller"
if [ "$#" -eq 0 ]; then
    picture="$project/build/home-page.png"
    "$project/build/bin/lumo-host" --screenshot "$picture"
    echo "Home page drawn to $picture"
    exit 0
fi
"$project/build/bin/lumo-host" "$@" && status=0 || status=$?
# Say where the picture went, once the host has written it.
previous=""
for argument in "$@"; do
    picture=""
    case "$previous:$argument" in
        --screenshot:*) picture="$argument" ;;
        *:--screenshot=*) picture="${argument#--screenshot=}" ;;
    esac
    case "$picture" in
        "") ;;
        /*) ;;
        *) picture="$caller/$picture" ;;
    esac
    if [ -n "$picture" ] && [ "$status" -ne 2 ] && [ -s "$picture" ]; then
        echo "Home page drawn to $picture" >&2
    fi
    previous="$argument"
done
exit "$status"
