#!/usr/bin/env bash
# The whole window as a user runs it: the Release standalone under Xvfb, with a private HOME and
# a JACK dummy server behind ALSA's default device. Prints the process's CPU (from /proc, per
# thread too) with the window open and stopped, then playing (play pressed with xdotool), and its
# resident memory, beside their targets. Run by hand:
#
#   bash bench/window-bench.sh [path/to/Standalone/QUELD]
#
# IDLE_SECONDS and PLAY_SECONDS set the two intervals (10 s each by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/release/QUELD_artefacts/Release/Standalone/QUELD}
idle_seconds=${IDLE_SECONDS:-10}
play_seconds=${PLAY_SECONDS:-10}

if [ ! -x "$app" ]; then
    echo "no standalone program at $app (build the Release tree first)" >&2
    exit 1
fi

# --- what the bench needs, from Debian ---
jack_plugin() { ls /usr/lib/*/alsa-lib/libasound_module_pcm_jack.so 2>/dev/null | head -n 1; }
need=()
command -v jackd >/dev/null || need+=(jackd2)
[ -n "$(jack_plugin)" ] || need+=(libasound2-plugins)
command -v xdotool >/dev/null || need+=(xdotool)
command -v Xvfb >/dev/null || need+=(xvfb)
if [ ${#need[@]} -gt 0 ]; then
    while pgrep -x apt-get >/dev/null || pgrep -x dpkg >/dev/null; do
        echo "waiting for another apt-get to finish..." >&2
        sleep 5
    done
    echo "installing ${need[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >&2
fi

# --- a private home, display and JACK server ---
work=$(mktemp -d /tmp/queld-window-bench-XXXXXX)
server="queldbench$$"
pids=()
cleanup()
{
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/Documents"
cat > "$work/home/.asoundrc" <<'EOF'
pcm.!default {
    type jack
    playback_ports {
        0 system:playback_1
        1 system:playback_2
    }
    capture_ports {
        0 system:capture_1
        1 system:capture_2
    }
}
EOF

display=""
for n in $(seq 150 250); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1 \
    jackd --no-realtime -d dummy -r 48000 -p 512 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)
sleep 2

HOME="$work/home" DISPLAY="$display" JACK_DEFAULT_SERVER=$server "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

export DISPLAY="$display"
window=""
for _ in $(seq 1 60); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/app.log"; exit 1; }
sleep 3 # let it settle: fonts, first paints, audio device

# --- measuring from /proc ---
ticks_per_second=$(getconf CLK_TCK)

# utime + stime of the process, in clock ticks.
process_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/stat"; }

# "tid name ticks" per thread.
thread_ticks()
{
    for f in /proc/"$app_pid"/task/*/stat; do
        awk '{ name = $0; sub(/^[^(]*\(/, "", name); sub(/\).*$/, "", name); gsub(/ /, "_", name);
               rest = $0; sub(/^.*\) /, "", rest); split(rest, v, " ");
               print $1, name, v[12] + v[13] }' "$f" 2>/dev/null || true
    done
}

rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }

# The resident memory of JACK's shared segments (the server's buffers, mapped into every client).
jack_shm_mib()
{
    awk '/^[0-9a-f]+-[0-9a-f]+ / { jack = ($6 ~ /^\/dev\/shm\/jack/) } /^Rss:/ { if (jack) sum += $2 }
         END { printf "%.1f", sum / 1024 }' "/proc/$app_pid/smaps"
}

# Measures one interval; prints the whole process's share of a core and the busiest threads.
measure()
{
    local label=$1 seconds=$2 target=$3
    local before after threads_before threads_after
    threads_before=$(thread_ticks)
    before=$(process_ticks)
    sleep "$seconds"
    after=$(process_ticks)
    threads_after=$(thread_ticks)
    local percent
    percent=$(awk -v a="$before" -v b="$after" -v t="$ticks_per_second" -v s="$seconds" \
                  'BEGIN { printf "%.1f", 100 * (b - a) / t / s }')
    local verdict
    verdict=$(awk -v p="$percent" -v t="$target" 'BEGIN { print (p <= t) ? "" : "   OVER" }')
    printf "CPU %-22s %6s %% of one core   (target <= %s %%)%s\n" "$label" "$percent" "$target" "$verdict"
    join <(echo "$threads_before" | sort -k1,1) <(echo "$threads_after" | sort -k1,1) \
        | awk -v t="$ticks_per_second" -v s="$seconds" \
              '{ p = 100 * ($5 - $3) / t / s; if (p >= 0.05) printf "    thread %-7s %-18s %6.1f %%\n", $1, $2, p }' \
        | sort -k4 -rn | head -n 6
}

geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry" # WIDTH, HEIGHT, X, Y
echo "window $WIDTH x $HEIGHT at $X,$Y on $display; JACK dummy server $server at 48 kHz, 512 frames"
if command -v jack_lsp >/dev/null; then
    clients=$(JACK_DEFAULT_SERVER=$server jack_lsp 2>/dev/null | grep -vc '^system:' || true)
    echo "ports of other JACK clients than the server: $clients"
fi

measure "open, stopped" "$idle_seconds" 2
printf "RSS stopped                 %6s MiB (of which JACK's shared buffers %s MiB)\n" "$(rss_mib)" "$(jack_shm_mib)"

# The play button sits at (965, 398) of the 1600 x 1000 face, which a fresh home opens at scale
# 0.8 (1280 x 800) at the bottom of the window, under the standalone's own bars.
top=$((HEIGHT - 800))
left=$(((WIDTH - 1280) / 2))
play_x=$((left + 965 * 8 / 10))
play_y=$((top + 398 * 8 / 10))
xdotool mousemove --window "$window" "$play_x" "$play_y" click 1
sleep 2

measure "playing" "$play_seconds" 6
rss=$(rss_mib)
jack=$(jack_shm_mib)
own=$(awk -v r="$rss" -v j="$jack" 'BEGIN { printf "%.1f", r - j }')
verdict=$(awk -v r="$own" 'BEGIN { print (r <= 40) ? "" : "   OVER" }')
printf "RSS playing                 %6s MiB, without JACK's shared buffers (%s MiB) %s MiB   (target <= 40 MiB)%s\n" \
    "$rss" "$jack" "$own" "$verdict"
