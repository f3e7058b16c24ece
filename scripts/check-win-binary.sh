#!/usr/bin/env bash
# Checks a Windows binary with objdump: a 64-bit PE (PE32+), exporting the given symbols, and
# needing none of the MinGW runtime DLLs (libgcc, libstdc++ and winpthread are linked in).
#   check-win-binary.sh <objdump> <file> [exported symbol...]
set -euo pipefail
objdump="$1"
file="$2"
shift 2

dump="$("$objdump" -p "$file")"
failures=0
fail() { echo "FAILED $*"; failures=$((failures + 1)); }

grep -q 'file format pei-x86-64' <<<"$dump" || fail "$file is not a 64-bit Windows binary"
grep -Eq '^Magic[[:space:]]+020b' <<<"$dump" || fail "$file is not PE32+"

exports="$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^[[:space:]]*\[/ { print $NF; next } on { on = 0 }' <<<"$dump")"
for symbol in "$@"; do
    grep -qx "$symbol" <<<"$exports" || fail "$file does not export $symbol"
done

runtime="$(grep -Ei 'DLL Name: *(libgcc|libstdc\+\+|libwinpthread)' <<<"$dump" || true)"
[ -z "$runtime" ] || fail "$file needs runtime DLLs: $runtime"

[ "$failures" = 0 ] || exit 1
echo "ok: $file${*:+ exports $*}"
