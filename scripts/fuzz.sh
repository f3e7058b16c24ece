#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded number of inputs from
# its seed corpus. Skipped when clang is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ not found, skipped"
    exit 0
fi

runs="${QUELD_FUZZ_RUNS:-20000}"
build="$QUELD_ROOT/build/fuzz"
mkdir -p "$build"
cmake -S "$QUELD_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQUELD_BUILD_FUZZ=ON -DQUELD_BUILD_TESTS=OFF -DQUELD_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$QUELD_JOBS" --target SessionTreeFuzz NoteListFuzz PluginStateFuzz >"$build/build.log" 2>&1 \
    || { tail -n 80 "$build/build.log"; exit 1; }

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for pair in SessionTreeFuzz:session NoteListFuzz:notes PluginStateFuzz:state; do
    target="${pair%%:*}"
    corpus="$build/corpus/${pair##*:}"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$QUELD_ROOT/tests/fuzz/corpus/${pair##*:}/"* "$corpus/"
    log="$build/$target.log"
    if "$build/tests/fuzz/$target" -seed=1 -runs="$runs" -max_len=65536 -timeout=30 "$corpus" >"$log" 2>&1; then
        echo "fuzz: $target $(tail -n 1 "$log")"
    else
        tail -n 60 "$log"
        echo "fuzz: $target failed"
        exit 1
    fi
done
