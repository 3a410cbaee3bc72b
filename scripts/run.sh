#!/bin/sh
# The module's main job: build it, then load it in the reference host as the suite's
# client would, print its home-page entry and draw the home page to build/home-page.png.
# Arguments go to lumo-host (try --help).
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ "$#" -eq 0 ]; then
    set -- --screenshot build/home-page.png
fi
exec build/bin/lumo-host "$@"
