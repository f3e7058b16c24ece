#!/usr/bin/env bash
# Starts the Windows standalone program under Wine, checks that its window appears on the
# X display, and keeps a screenshot of the screen:
#   wine-window-test.sh <wine dir> <QUELD.exe> <screenshot.png>
# Without a display it runs itself under Xvfb.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

dir="$(realpath -m "$1")"
exe="$2"
shot="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
title="QUELD"
timeout=90

mkdir -p "$(dirname "$shot")"
rm -f "$shot"
log="$(dirname "$shot")/standalone-wine.log"

"$here/wine-run.sh" "$dir" "$exe" >"$log" 2>&1 &
pid=$!

# The program only: other tests may be using the same Wine server.
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
trap stop EXIT

shown=0
for _ in $(seq "$timeout"); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: $exe exited before showing its window (log: $log)"
        exit 1
    fi
    if xwininfo -name "$title" 2>/dev/null | grep -q "Map State: IsViewable"; then
        shown=1
        break
    fi
    sleep 1
done
if [ "$shown" != 1 ]; then
    echo "FAILED: no window \"$title\" within $timeout s (log: $log)"
    exit 1
fi

# Give the first paint a moment, then check the program is still running.
sleep 3
kill -0 "$pid" 2>/dev/null || { echo "FAILED: $exe exited after showing its window (log: $log)"; exit 1; }
xwininfo -name "$title" | grep -E "Width|Height"
import -window root "$shot"
[ -s "$shot" ] || { echo "FAILED: no screenshot"; exit 1; }
echo "ok: window \"$title\" shown; screenshot $shot"
