#!/usr/bin/env bash
# Reads exported WAV and MIDI files with outside readers: sox's soxi checks each WAV's format and
# length, Python's mido each MIDI file's type, resolution, channel, note pairs and end of track.
# Argument: the Debug build folder holding tests/queld_tests.
set -euo pipefail
build="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

QUELD_EXPORT_CHECK_DIR="$dir" "$build/tests/queld_tests" --gtest_filter='ExportOutside.*' > "$dir/run.log" 2>&1 \
    || { cat "$dir/run.log"; exit 1; }

checked=0
while read -r kind file a b c; do
    path="$dir/$file"
    case "$kind" in
        wav)
            got="$(soxi -r "$path") $(soxi -c "$path") $(soxi -b "$path") $(soxi -s "$path")"
            if [ "$got" != "48000 2 24 $a" ]; then
                echo "outside reader: $file is '$got', expected '48000 2 24 $a'"; exit 1
            fi ;;
        mid)
            /usr/bin/python3 - "$path" "$a" "$b" "$c" <<'PY'
import sys, mido
path, channel, notes, end = sys.argv[1], int(sys.argv[2]) - 1, int(sys.argv[3]), int(sys.argv[4])
f = mido.MidiFile(path)
assert f.type == 1 and f.ticks_per_beat == 960 and len(f.tracks) == 1, (f.type, f.ticks_per_beat, len(f.tracks))
tick, open_notes, ons, meta = 0, {}, 0, set()
for m in f.tracks[0]:
    tick += m.time
    if m.is_meta:
        meta.add(m.type)
        if m.type == 'end_of_track':
            assert tick == end, ('end of track', tick, end)
        continue
    assert m.channel == channel, ('channel', m.channel)
    if m.type == 'note_on' and m.velocity > 0:
        open_notes.setdefault(m.note, []).append(tick)
        ons += 1
    elif m.type in ('note_off', 'note_on'):
        assert open_notes.get(m.note), ('note-off before its note-on', m.note, tick)
        assert open_notes[m.note].pop(0) < tick, ('zero-length note', m.note, tick)
assert ons == notes, ('notes', ons, notes)
assert not any(open_notes.values()), 'unterminated notes'
assert {'track_name', 'set_tempo', 'time_signature', 'end_of_track'} <= meta, meta
PY
            ;;
    esac
    checked=$((checked + 1))
done < "$dir/expect.txt"

[ "$checked" -gt 0 ] || { echo "outside reader: nothing was exported"; exit 1; }
echo "Outside readers (soxi, mido): $checked exported files read back"
