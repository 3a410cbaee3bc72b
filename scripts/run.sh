#!/bin/sh
# The module's main job: build it, then load it as a host would and show what it offers.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -x build/platform/host/lumo-host ]; then
    exec build/platform/host/lumo-host "$@"
fi
exec /usr/lib/qt5/bin/qtplugininfo "$PWD/build/plugins/libAlarmManagerUI.so"
