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

# The window repaints: the editor's AUDIO tab must change the face. The face sits at the bottom
# of the window inside a 4-pixel border, below the title bar, 1600 or 1248 design pixels wide.
fail() { echo "FAILED: $*"; exit 1; }
source "$here/../tests/window/face-changed.sh"
win="$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)"
eval "$(xdotool getwindowgeometry --shell "$win")"
read -r scale facex facey <<<"$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    b = 4; n = split("1600 1248", widths, " ")
    for (i = 1; i <= n; ++i) {
        s = (w - 2 * b) / widths[i]; bar = h - 2 * b - 1000 * s
        if (bar >= 0 && bar <= 60) { printf "%.5f %d %d", s, b, h - b - 1000 * s + 0.5; exit }
    }
    print "0 0 0" }')"
[ "$scale" != 0 ] || fail "the window's ${WIDTH} x ${HEIGHT} holds no face of a known layout"
first="${shot%.png}-first.png"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$first"
xdotool mousemove --sync "$(awk -v o="$((X + facex))" -v s="$scale" 'BEGIN { printf "%d", o + 539 * s }')" \
                         "$(awk -v o="$((Y + facey))" -v s="$scale" 'BEGIN { printf "%d", o + 398 * s }')"
sleep 0.3
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
sleep 2
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$shot"
[ -s "$shot" ] || fail "no screenshot"
face_changed "$first" "$shot" "AUDIO tab"
echo "ok: window \"$title\" shown and repainted; screenshots $first, $shot"
