#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix:  wine-run.sh <dir> program.exe [args...]
# <dir> holds the Wine prefix and the HOME Wine sees, so the Windows user's Documents folder
# (where QUELD keeps its user data) is a throwaway inside the build tree, never the real one.
# The prefix is created once; Wine's diagnostics are silenced (its stderr noise, such as ALSA
# warnings on a machine without a sound card, is harmless). Without a display, runs under Xvfb.
set -euo pipefail
dir="$(realpath -m "$1")"
shift
mkdir -p "$dir/home"
export WINEPREFIX="$dir/prefix"
export HOME="$dir/home"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR

# Wine links the user's Documents, Desktop, Music and other shell folders to HOME (all to the
# same folder when HOME has none of them); real folders inside the prefix keep them apart, as on
# Windows.
ready="$WINEPREFIX/.queld-ready"
if [ ! -f "$ready" ]; then
    (
        flock 9
        if [ ! -f "$ready" ]; then
            wineboot --init >/dev/null 2>&1 || true
            wineserver --wait
            [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
            find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
                while IFS= read -r -d '' link; do rm "$link" && mkdir "$link"; done
            touch "$ready"
        fi
    ) 9>"$dir/.lock"
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a wine "$@"
fi
exec wine "$@"
