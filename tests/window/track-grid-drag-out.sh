#!/usr/bin/env bash
# Drags the MIDI tile of the first track out of the standalone program's window and checks that
# the drag really started and that the rendered file sits in the drag folder with the idea's
# notes in it:
#   track-grid-drag-out.sh <QUELD standalone> <artefact folder> [<wine folder>]
# With a Wine folder the program is the Windows one, run in that Wine prefix (scripts/wine-run.sh);
# there the drag is Wine's OLE drag, which X cannot see, so the check is the file and a program
# that comes back from the drag loop. Without a display it runs itself under Xvfb.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
app="$1"
artefacts="$(realpath -m "$2")"
winedir="${3:-}"
kind="linux"
[ -n "$winedir" ] && kind="wine"
mkdir -p "$artefacts"
log="$artefacts/track-grid-drag-out-$kind.log"
applog="$artefacts/track-grid-drag-out-$kind-program.log"
: > "$log"
shot="$artefacts/track-grid-drag-out-$kind.png"
rm -f "$shot"

if [ "$kind" = "linux" ]; then
    # A fresh user: the window opens narrow at scale 1, with the demo session.
    export HOME="$(mktemp -d /tmp/queld-dragout-XXXXXX)"
    unset XDG_CONFIG_HOME
    data="$HOME/Documents/KESTRAVON/QUELD"
    start() { "$app" >"$applog" 2>&1 & pid=$!; }
    forget() { rm -rf "$HOME"; }
else
    winedir="$(realpath -m "$winedir")"
    wine_run="$here/../../scripts/wine-run.sh"
    "$wine_run" "$winedir" cmd /c exit >/dev/null 2>&1 || true     # makes the prefix once
    user="$(ls "$winedir/prefix/drive_c/users" | grep -v '^Public$' | head -n 1)"
    data="$winedir/prefix/drive_c/users/$user/Documents/KESTRAVON/QUELD"
    start() { "$wine_run" "$winedir" "$app" >"$applog" 2>&1 & pid=$!; }
    forget() { rm -f "$data/ventana.txt"; }
fi
mkdir -p "$data"
printf '1.000,0' > "$data/ventana.txt"
drag="$data/Arrastre"

pid=""
start
cleanup() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    forget
}
trap cleanup EXIT

win=""
for _ in $(seq 90); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: the program exited before showing its window (log: $log)"
        exit 1
    fi
    win="$(xdotool search --onlyvisible --name '^QUELD$' 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 1
done
if [ -z "$win" ]; then
    echo "FAILED: no QUELD window"
    exit 1
fi
sleep 2

eval "$(xdotool getwindowgeometry --shell "$win")"   # X Y WIDTH HEIGHT
# The editor is 1248 x 1000 at scale 1, at the bottom of the window and centred across it
# (a title bar or the standalone's notice may sit above it).
border=$(( (WIDTH - 1248) / 2 ))
top=$(( Y + HEIGHT - border - 1000 ))
left=$(( X + border ))
# The MIDI tile of track 0: grid (376, 92) + tile (668..726, 40..68).
tx=$(( left + 376 + 697 ))
ty=$(( top + 92 + 54 ))
echo "window $WIDTH x $HEIGHT at $X,$Y; tile at $tx,$ty" >>"$log"

before="$(xprop -id "$win" XdndTypeList 2>/dev/null || true)"
[ "$kind" = "wine" ] && before=""
echo "XdndTypeList before: $before" >>"$log"
# JUCE lists its drop types there; a drag it starts replaces them with the one it offers.
if echo "$before" | grep -q '= text/uri-list$'; then
    echo "FAILED: the window offered a file drag before any press"
    exit 1
fi
rm -rf "$drag"

# First a step that changes the face (the editor's AUDIO tab), so a window that no longer
# repaints is seen; the drag itself leaves the face as it is.
fail() { echo "FAILED: $*"; exit 1; }
source "$here/face-changed.sh"
start="$artefacts/track-grid-drag-out-$kind-start.png"
mode="$artefacts/track-grid-drag-out-$kind-audio.png"
import -window root "$start"
xdotool mousemove --sync $(( left + 539 )) $(( top + 398 ))
sleep 0.3
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
sleep 2
import -window root "$mode"
face_changed "$start" "$mode" "AUDIO tab"

xdotool mousemove --sync "$tx" "$ty"
sleep 0.3
xdotool mousedown 1
sleep 0.3
# Past the threshold, then on out of the window.
for step in 2 4 8 16 32 64 128 256 512 768; do
    xdotool mousemove --sync $(( tx + step )) "$ty"
    sleep 0.05
done
xdotool mousemove --sync $(( X + WIDTH + 80 )) $(( ty + 40 ))
sleep 0.5
offered="$(xprop -id "$win" XdndTypeList 2>/dev/null || true)"
import -window root "$shot" 2>/dev/null || true
xdotool mouseup 1
sleep 0.5

echo "XdndTypeList: $offered" >>"$log"
if [ "$kind" = "wine" ]; then
    sleep 1
    if ! kill -0 "$pid" 2>/dev/null || [ -z "$(xdotool search --onlyvisible --name '^QUELD$' 2>/dev/null || true)" ]; then
        echo "FAILED: the program did not come back from the drag (log: $applog)"
        exit 1
    fi
elif ! echo "$offered" | grep -q '= text/uri-list$'; then
    echo "FAILED: no external drag started (the window offered no drag types; log: $log)"
    exit 1
fi

file="$(ls "$drag"/*.mid 2>/dev/null | head -n 1 || true)"
if [ -z "$file" ]; then
    echo "FAILED: no MIDI file in $drag"
    exit 1
fi
case "$(basename "$file")" in
    QUELD_GUITAR_*_Idea*.mid) ;;
    *) echo "FAILED: unexpected file name $(basename "$file")"; exit 1 ;;
esac

/usr/bin/python3 - "$file" <<'PY'
import sys, mido
f = mido.MidiFile(sys.argv[1])
names = [m.name for t in f.tracks for m in t if m.type == 'track_name']
notes = [m for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0]
offs = [m for t in f.tracks for m in t if m.type == 'note_off' or (m.type == 'note_on' and m.velocity == 0)]
assert f.type == 1, f.type
assert any('QUELD GUITAR' in n for n in names), names
assert len(notes) > 0 and len(notes) == len(offs), (len(notes), len(offs))
print("ok:", sys.argv[1].split('/')[-1], len(notes), "notes")
PY
echo "PASSED: dragged $(basename "$file")"
