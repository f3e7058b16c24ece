#!/usr/bin/env bash
# Installs everything, builds the Release plug-in and standalone program, and starts QUELD.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$QUELD_ROOT/scripts/setup.sh"

build="$QUELD_ROOT/build/release"
cmake -S "$QUELD_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target QUELD_Standalone QUELD_VST3 -j "$QUELD_JOBS"

app="$build/QUELD_artefacts/Release/Standalone/QUELD"
if [ "${QUELD_NO_LAUNCH:-0}" = 1 ]; then
    echo "built $app"
elif [ -n "${DISPLAY:-}" ]; then
    exec "$app"
else
    exec xvfb-run -a "$app"
fi
