#!/usr/bin/env bash
# Installs everything, builds the tests with JUCE's assertions and the sanitizers, runs every
# test (unit tests and the VST3 host test), runs the thread-race tests under ThreadSanitizer,
# then builds the Release deliverables, runs the
# fuzz targets for a bounded number of inputs, and last cross-builds for Windows and tests
# those under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$QUELD_ROOT/scripts/setup.sh"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

debug="$QUELD_ROOT/build/debug"
cmake -S "$QUELD_ROOT" -B "$debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELD_SANITIZE=ON -DQUELD_BUILD_BENCH=OFF
cmake --build "$debug" -j "$QUELD_JOBS"
ctest --test-dir "$debug" --output-on-failure -j "$QUELD_JOBS" --timeout 600 2>&1 | tee "$debug/ctest.log"
bash "$QUELD_ROOT/scripts/check-exports.sh" "$debug"

# ThreadSanitizer (gcc) on the thread-race tests alone: a host restoring and saving states on
# its own thread while the message thread edits. Only that small test program is built; any
# report fails the stage.
tsan="$QUELD_ROOT/build/tsan"
cmake -S "$QUELD_ROOT" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELD_TSAN=ON -DQUELD_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$QUELD_JOBS" --target queld_tsan_tests
TSAN_OPTIONS="halt_on_error=1:exitcode=66" "$tsan/tests/queld_tsan_tests"

release="$QUELD_ROOT/build/release"
cmake -S "$QUELD_ROOT" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELD_BUILD_TESTS=OFF
cmake --build "$release" -j "$QUELD_JOBS"

# The readers of outside input under libFuzzer, when clang is installed.
bash "$QUELD_ROOT/scripts/fuzz.sh"

bash "$QUELD_ROOT/scripts/test-windows.sh"

# The test summaries last, so they close the output (the Linux one on the last line).
grep -E '^[0-9]+% tests passed' "$QUELD_ROOT/build/windows/ctest.log" | tail -n 1 | sed 's/^/Windows, under Wine: /'
grep -E '^[0-9]+% tests passed' "$debug/ctest.log" | tail -n 1
