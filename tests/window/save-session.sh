#!/usr/bin/env bash
# The standalone program in a real window: press KINDRA, open the sessions menu, choose
# "Guardar sesión...", type a name into the dialog and press Return; then the sessions folder
# must hold "<name>.queld" naming the session in upper case. A screenshot of every step is kept.
#   save-session.sh linux <QUELD program> <artefacts dir>
#   save-session.sh wine  <QUELD.exe> <artefacts dir> <wine dir>
# It always runs on an X server of its own, so no other window can take its clicks.
set -euo pipefail

xvfb=""
for n in $(seq 120 199); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    if kill -0 "$xvfb" 2>/dev/null; then
        export DISPLAY=":$n"
        break
    fi
    xvfb=""
done
[ -n "$xvfb" ] || { echo "FAILED: could not start Xvfb"; exit 1; }
unset XAUTHORITY
trap stop EXIT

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
    # This prefix is the scenario's own: a Wine server left from an earlier run would still
    # be tied to that run's X server.
    WINEPREFIX="$winedir/prefix" wineserver -k 2>/dev/null || true
    # A fresh user data folder inside the private prefix.
    find "$winedir/prefix/drive_c/users" -path "*KESTRAVON/QUELD" -type d -prune -exec rm -rf {} + 2>/dev/null || true
    # Inside a Wine desktop of the screen's size, where Wine itself activates windows and
    # routes the keyboard as Windows does (on a bare X server without a window manager it
    # does neither reliably).
    "$here/../../scripts/wine-run.sh" "$winedir" explorer /desktop=queldwindow,1920x1200 \
        "Z:$(realpath "$program" | tr '/' '\\\\')" >"$prefix.log" 2>&1 &
    pid=$!
    datadirs() { find "$winedir/prefix/drive_c/users" -path "*KESTRAVON/QUELD/Sesiones" -type d 2>/dev/null; }
else
    home="$(mktemp -d /tmp/queld-window-home-XXXXXX)"
    HOME="$home" XDG_CONFIG_HOME= "$program" >"$prefix.log" 2>&1 &
    pid=$!
    datadirs() { echo "$home/Documents/KESTRAVON/QUELD/Sesiones"; }
fi

stop() {
    [ -n "${pid:-}" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    if [ -n "${winedir:-}" ]; then WINEPREFIX="$winedir/prefix" wineserver -k 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    if [ -n "${home:-}" ]; then rm -rf "$home"; fi
}
fail() { echo "FAILED: $*"; import -window root "$prefix-failure.png" 2>/dev/null || true; exit 1; }
source "$here/face-changed.sh"
last=""
# A screenshot after a step, compared with the one before it ("again" takes one more of the same
# moment, with no step between).
shot() {
    sleep 1.5
    import -window root "$prefix-$1.png"
    [ -n "$last" ] && [ "${2:-}" != again ] && face_changed "$last" "$prefix-$1.png" "$1"
    last="$prefix-$1.png"
}

win=""
title='^QUELD$'
[ "$kind" = wine ] && title='queldwindow'
for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || fail "the program exited before showing its window (log: $prefix.log)"
    win="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 1
done
[ -n "$win" ] || fail "no window QUELD"
# Wine shows the window some seconds before its program takes input.
if [ "$kind" = wine ]; then sleep 12; else sleep 4; fi

# The face sits at the bottom of the window, inside equal side borders, scaled to 1280 x 800
# (the default 0.8 of its 1600 x 1000 design size).
eval "$(xdotool getwindowgeometry --shell "$win")"
if [ "$kind" = wine ]; then
    # The program's window is centred in the Wine desktop, 1288 x 834 as on Linux
    # (JUCE's own title bar and a 4-pixel border around the 1280 x 800 face).
    X=$(( X + (1920 - 1288) / 2 )); Y=$(( Y + (1200 - 834) / 2 )); WIDTH=1288; HEIGHT=834
fi
scale=0.8
border=$(( (WIDTH - 1280) / 2 ))
fx=$(( X + border ))
fy=$(( Y + HEIGHT - border - 800 ))
at() { # design x, design y -> screen x y
    awk -v x="$1" -v y="$2" -v fx="$fx" -v fy="$fy" -v s="$scale" 'BEGIN { printf "%d %d", fx + x * s, fy + y * s }'
}
# A press and release with a pause between them, as a hand makes them (Wine drops quicker ones).
press() { xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; }
click() {
    read -r cx cy <<<"$(at "$1" "$2")"
    xdotool mousemove $(( cx - 5 )) "$cy"; sleep 0.2
    xdotool mousemove "$cx" "$cy"; sleep 0.4
    press
}

# A first click where the face does nothing: a window that is not active yet may take its
# first click for activation (Wine does).
click 760 992
sleep 1
click 760 992
sleep 1
shot 1-start

click 107 821                      # KINDRA
shot 2-kindra

click 656 47                       # the session name box: the sessions menu
shot 3-sessions-menu

# The menu takes the keys: from the bottom, "Abrir carpeta de sesiones" then "Guardar sesión...".
shot 4-menu-open again
xdotool key Up
sleep 0.4
xdotool key Up
sleep 0.4
shot 4-save-item
xdotool key Return

dialog=""
for _ in $(seq 20); do
    dialog="$(xdotool search --onlyvisible --name 'Guardar' 2>/dev/null | head -n 1 || true)"
    [ -n "$dialog" ] && break
    [ "$kind" = wine ] && { sleep 2; dialog=inside; break; }
    sleep 0.5
done
[ -n "$dialog" ] || fail "no save dialog"
shot 5-dialog

if [ "$dialog" = inside ]; then
    # Within the Wine desktop the dialog is no window of X's: it is centred on the face.
    read -r X Y <<<"$(at 800 500)"; WIDTH=0; HEIGHT=0; Y=$(( Y + 4 ))
else
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
fi
# Into the dialog's text field (the middle of the window), then replace its text.
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT * 52 / 100 ))
sleep 0.3
press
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
