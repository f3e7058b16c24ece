#!/usr/bin/env bash
# The standalone program in a real window: press KINDRA, open the sessions menu, choose
# "Guardar sesión...", type a name into the dialog and press Return; then the sessions folder
# must hold "<name>.queld" naming the session in upper case. A screenshot of every step is kept.
#   save-session.sh linux <QUELD program> <artefacts dir>
#   save-session.sh wine  <QUELD.exe> <artefacts dir> <wine dir>
# Without a display it runs itself under Xvfb.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi

kind="$1"
program="$2"
out="$(realpath -m "$3")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
name="Prueba Ventana"
upper="PRUEBA VENTANA"
mkdir -p "$out"
prefix="$out/window-$kind"
rm -f "$prefix"-*.png

if [ "$kind" = wine ]; then
    winedir="$(realpath -m "$4")"
    # A fresh user data folder inside the private prefix.
    find "$winedir/prefix/drive_c/users" -path "*KESTRAVON/QUELD" -type d -prune -exec rm -rf {} + 2>/dev/null || true
    "$here/../../scripts/wine-run.sh" "$winedir" "$program" >"$prefix.log" 2>&1 &
    pid=$!
    datadirs() { find "$winedir/prefix/drive_c/users" -path "*KESTRAVON/QUELD/Sesiones" -type d 2>/dev/null; }
else
    home="$(mktemp -d /tmp/queld-window-home-XXXXXX)"
    HOME="$home" XDG_CONFIG_HOME= "$program" >"$prefix.log" 2>&1 &
    pid=$!
    datadirs() { echo "$home/Documents/KESTRAVON/QUELD/Sesiones"; }
fi

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "${home:-}" ] && rm -rf "$home"
}
trap stop EXIT

fail() { echo "FAILED: $*"; import -window root "$prefix-failure.png" 2>/dev/null || true; exit 1; }
shot() { sleep 1.5; import -window root "$prefix-$1.png"; }

win=""
for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || fail "the program exited before showing its window (log: $prefix.log)"
    win="$(xdotool search --onlyvisible --name '^QUELD$' 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 1
done
[ -n "$win" ] || fail "no window QUELD"
sleep 4

# The face sits at the bottom of the window, inside equal side borders, scaled to 1280 x 800
# (the default 0.8 of its 1600 x 1000 design size).
eval "$(xdotool getwindowgeometry --shell "$win")"
scale=0.8
border=$(( (WIDTH - 1280) / 2 ))
fx=$(( X + border ))
fy=$(( Y + HEIGHT - border - 800 ))
at() { # design x, design y -> screen x y
    awk -v x="$1" -v y="$2" -v fx="$fx" -v fy="$fy" -v s="$scale" 'BEGIN { printf "%d %d", fx + x * s, fy + y * s }'
}
click() { xdotool mousemove $(at "$1" "$2"); sleep 0.3; xdotool click 1; }

shot 1-start

click 107 821                      # KINDRA
shot 2-kindra

click 656 47                       # the session name box: the sessions menu
shot 3-sessions-menu

# The menu takes the keys: from the bottom, "Abrir carpeta de sesiones" then "Guardar sesión...".
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
shot 4-save-item
xdotool key Return

dialog=""
for _ in $(seq 20); do
    dialog="$(xdotool search --onlyvisible --name 'Guardar' 2>/dev/null | head -n 1 || true)"
    [ -n "$dialog" ] && break
    sleep 0.5
done
[ -n "$dialog" ] || fail "no save dialog"
shot 5-dialog

eval "$(xdotool getwindowgeometry --shell "$dialog")"
# Into the dialog's text field (the middle of the window), then replace its text.
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT * 52 / 100 ))
sleep 0.3
xdotool click 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 60 "$name"
shot 6-typed
xdotool key Return
shot 7-saved

file=""
for _ in $(seq 20); do
    for d in $(datadirs); do
        [ -f "$d/$name.queld" ] && file="$d/$name.queld"
    done
    [ -n "$file" ] && break
    sleep 0.5
done
[ -n "$file" ] || fail "no \"$name.queld\" in the sessions folder"
grep -q "$upper" "$file" || fail "\"$file\" does not name the session \"$upper\""
kill -0 "$pid" 2>/dev/null || fail "the program exited"
echo "ok: $file holds the session \"$upper\"; screenshots $prefix-*.png"
