#!/usr/bin/env bash
# The Windows stage: installs the cross compiler and Wine, builds the libraries the Windows build
# links, cross-builds the Release VST3 and standalone program for 64-bit Windows, and tests them
# under Wine (unit tests, the VST3 host test, the module's exports, the standalone window).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
QUELD_WINDOWS=1 bash "$QUELD_ROOT/scripts/setup.sh"

deps="$QUELD_ROOT/build/win-deps"
bash "$QUELD_ROOT/scripts/win-deps.sh" "$deps"

win="$QUELD_ROOT/build/windows"
cmake -S "$QUELD_ROOT" -B "$win" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$QUELD_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQUELD_BUILD_BENCH=OFF \
    -DQUELD_CODEC_PREFIX="$deps/prefix"
cmake --build "$win" -j "$QUELD_JOBS"

# One X display for every Wine test; Wine's own messages go to its logs, not the verdict.
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$win" --output-on-failure -j 4 --timeout 600 2>&1 | tee "$win/ctest.log"

echo "Windows VST3:    $win/QUELD_artefacts/Release/VST3/QUELD.vst3"
echo "Windows program: $win/QUELD_artefacts/Release/Standalone/QUELD.exe"
echo "Screenshots:     $win/artefacts/QUELD-standalone-wine-first.png, $win/artefacts/QUELD-standalone-wine.png"
