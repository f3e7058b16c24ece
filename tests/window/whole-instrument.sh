#!/usr/bin/env bash
# The whole instrument in a real window: compose with KINDRA, fill every track, move the notes
# in the piano roll, slice the idea in the audio view, move a mixer fader, export everything
# from the EXPORT menu, and check the files it leaves on disk. A screenshot of each editor mode
# stays in the artefacts folder.
#   whole-instrument.sh <standalone program> <artefacts folder> [<wine dir>]
# With a wine dir the program is the Windows one, run under Wine in that private prefix.
# Without a display it runs itself under Xvfb.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

program="$(realpath "$1")"
artefacts="$(realpath -m "$2")"
winedir="${3:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$artefacts"
tag="${winedir:+-wine}"
log="$artefacts/whole-instrument$tag.log"

if [ -z "$winedir" ]; then
    # A private home: the Documents folder the instrument writes into is a throwaway.
    home="$(mktemp -d /tmp/queld-window-XXXXXX)"
    data="$home/Documents/KESTRAVON/QUELD"
    mkdir -p "$data"
    printf '1.000,1' > "$data/ventana.txt" # 1600 x 1000: design pixels are screen pixels
    HOME="$home" ASAN_OPTIONS=detect_leaks=0 "$program" >"$log" 2>&1 &
else
    # The prefix's own Documents folder; this scenario's exports are told apart by time.
    home=""
    winedir="$(realpath -m "$winedir")"
    "$here/scripts/wine-run.sh" "$winedir" "$program" >"$log" 2>&1 &
fi
pid=$!
started="$(date +%s)"
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$home" ] && rm -rf "$home"
    return 0
}
trap stop EXIT

fail() {
    echo "FAILED: $*"
    import -window root "$artefacts/whole-instrument$tag-failure.png" 2>/dev/null || true
    exit 1
}

win=""
for _ in $(seq 240); do # a fresh Wine prefix is made first
    kill -0 "$pid" 2>/dev/null || fail "the program exited before showing its window (log: $log)"
    win="$(xdotool search --onlyvisible --name '^QUELD$' 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 1
done
[ -n "$win" ] || fail "no QUELD window"
sleep 3

# The face fills the window's width and its bottom (the standalone may put a bar above it);
# it is 1600 design pixels wide in the wide layout.
eval "$(xdotool getwindowgeometry --shell "$win")"
border=0
if [ "$WIDTH" -ge 1600 ] && [ "$WIDTH" -le 1620 ]; then
    border=$(((WIDTH - 1600) / 2)) # the 1.000 scale written above, inside the window's border
fi
scale="$(awk -v w="$((WIDTH - 2 * border))" 'BEGIN { printf "%.5f", w / 1600 }')"
faceh="$(awk -v s="$scale" 'BEGIN { printf "%d", 1000 * s + 0.5 }')"
ox=$((X + border))
oy=$((Y + HEIGHT - border - faceh))
echo "window ${WIDTH}x${HEIGHT} at $X,$Y; face scale $scale" >> "$log"

focus() { xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true; }
px() { awk -v o="$1" -v d="$2" -v s="$scale" 'BEGIN { printf "%d", o + d * s + 0.5 }'; }
at() { xdotool mousemove --sync "$(px "$ox" "$1")" "$(px "$oy" "$2")"; }
click() { at "$1" "$2"; xdotool click 1; sleep "${3:-0.4}"; }
dragto() { # x0 y0 x1 y1: press, move in steps, release
    at "$1" "$2"; xdotool mousedown 1; sleep 0.2
    for s in 1 2 3 4 5 6 7 8; do
        at $(( $1 + ($3 - $1) * s / 8 )) $(( $2 + ($4 - $2) * s / 8 )); sleep 0.05
    done
    xdotool mouseup 1; sleep 0.5
}
source "$here/tests/window/face-changed.sh"
last=""
# A screenshot of the face after a step, compared with the one before the step.
shot() {
    local file="$artefacts/${1%.png}$tag.png"
    import -window root -crop "$((WIDTH - 2 * border))x${faceh}+$ox+$oy" "$file" || fail "screenshot $1"
    [ -n "$last" ] && face_changed "$last" "$file" "${1%.png}"
    last="$file"
}

# Compose: a prompt, KINDRA, then fill every track.
focus
shot "window-start.png"
click 193 175
xdotool key ctrl+a BackSpace
xdotool type --delay 20 "reggaeton oscuro con piano"
click 107 821 3
click 250 858 6
kill -0 "$pid" 2>/dev/null || fail "the program died while composing (log: $log)"

# Piano roll: focus the view from its keyboard column, select every note, move them up.
click 436 584
focus
xdotool key ctrl+a; sleep 0.3
xdotool key Up; sleep 0.6
shot "window-mode0-pianoroll.png"

# Audio view: trim the start to a quarter, reverse a slice with a double click.
click 539 398 4
dragto 418 584 610 584
sleep 2
at 880 584; xdotool click --repeat 2 --delay 80 1
sleep 8 # each commit renders the edited loop for playback before the view repaints
shot "window-mode1-audio.png"

# Mixer: pull the guitar's fader down to the bottom (-36 dB).
click 615 398 1
dragto 475 540 475 660
sleep 2
shot "window-mode2-mixer.png"

# EXPORT menu, third item: stems and MIDI of the six tracks into a dated folder.
click 1195 867 1.5
xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2
xdotool key Return

if [ -z "$winedir" ]; then
    exports="$data/Exportados"
else
    exports="$(find "$winedir/prefix/drive_c/users" -mindepth 2 -maxdepth 2 -name Documents | head -1)/KESTRAVON/QUELD/Exportados"
fi
folder=""
for _ in $(seq 180); do
    # The newest export folder made since this run started.
    folder="$(find "$exports" -mindepth 1 -maxdepth 1 -type d -newermt "@$started" -printf '%T@ %p\n' 2>/dev/null \
              | sort -n | tail -1 | cut -d' ' -f2- || true)"
    if [ -n "$folder" ] && [ "$(find "$folder" -name '*.mid' | wc -l)" -ge 6 ] \
       && [ "$(find "$folder" -name '*.wav' | wc -l)" -ge 6 ]; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program died while exporting (log: $log)"
    sleep 1
done
[ -n "$folder" ] || fail "no export folder in $exports"
sleep 2
ls -l "$folder" >> "$log"

/usr/bin/python3 - "$folder" <<'PY' || fail "exported files do not parse (see above)"
import os, struct, sys, wave
folder = sys.argv[1]
files = sorted(os.listdir(folder))
wavs = [f for f in files if f.endswith(".wav")]
mids = [f for f in files if f.endswith(".mid")]
print("exported:", len(wavs), "wav,", len(mids), "mid")
ok = len(wavs) == 6 and len(mids) == 6
for f in wavs:
    with wave.open(os.path.join(folder, f)) as w:
        good = w.getnchannels() == 2 and w.getsampwidth() == 3 and w.getframerate() == 48000 and w.getnframes() > 0
        print(f, w.getnchannels(), "ch", 8 * w.getsampwidth(), "bit", w.getframerate(), "Hz", w.getnframes(), "frames")
        ok = ok and good
def levels(path):
    """Peak, its frame, and the RMS of a 24-bit stereo file (every 17th sample)."""
    with wave.open(path) as w:
        raw = w.readframes(w.getnframes())
    top, where, total, count = 0, 0, 0.0, 0
    for at in range(0, len(raw) - 2, 3 * 17):
        v = int.from_bytes(raw[at:at + 3], "little", signed=True)
        if abs(v) > top:
            top, where = abs(v), at // 6
        total += float(v) * v
        count += 1
    return top / 8388608.0, where, (total / max(count, 1)) ** 0.5 / 8388608.0
found = {f: levels(os.path.join(folder, f)) for f in wavs}
for f, (p, where, rms) in sorted(found.items()):
    print(f, "peak %.4f at frame %d, rms %.5f" % (p, where, rms))
guitar = [v[2] for f, v in found.items() if "GUITAR" in f]
others = [v[2] for f, v in found.items() if "GUITAR" not in f]
# The fader at -36 dB leaves the guitar's stem far quieter than any other.
if not guitar or guitar[0] <= 0.0 or guitar[0] * 8 > min(others):
    print("the guitar stem does not follow its fader")
    ok = False
for f in mids:
    data = open(os.path.join(folder, f), "rb").read()
    good = data[:4] == b"MThd" and b"MTrk" in data
    ons = offs = stray = 0
    open_notes = {}
    if good:
        # Count note-ons and note-offs of the first track (running status aware).
        at = data.index(b"MTrk") + 8
        end = at + struct.unpack(">I", data[at - 4:at])[0]
        status = 0
        while at < end:
            while data[at] & 0x80: at += 1
            at += 1
            b = data[at]
            if b == 0xFF:
                length = 0; at += 2
                while True:
                    c = data[at]; at += 1; length = (length << 7) | (c & 0x7F)
                    if not c & 0x80: break
                at += length; continue
            if b & 0x80: status = b; at += 1
            kind = status & 0xF0
            if kind in (0x80, 0x90):
                key = (status & 0x0F, data[at])
                if kind == 0x90 and data[at + 1] > 0:
                    ons += 1
                    open_notes[key] = open_notes.get(key, 0) + 1
                elif open_notes.get(key, 0) > 0:
                    offs += 1
                    open_notes[key] -= 1
                else:
                    stray += 1
            at += 1 if kind in (0xC0, 0xD0) else 2
        # Every note-on is closed by a note-off; a note-off with nothing sounding is harmless.
        good = ons > 0 and ons == offs and not any(open_notes.values())
    print(f, "notes:", ons, "closed:", offs, "stray note-offs:", stray)
    ok = ok and good
sys.exit(0 if ok else 1)
PY

kill -0 "$pid" 2>/dev/null || fail "the program died (log: $log)"
shot "window-after-export.png"
echo "whole-instrument scenario passed: $folder"
