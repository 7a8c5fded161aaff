#!/usr/bin/env bash
# Cold start: from the tool spawning the studio until the handshake is answered (the tool's
# first command returns), median of 10, against the process time of ffmpeg grabbing one
# frame of the same X server. Prints both and their ratio; fails when it cannot run.
set -euo pipefail
bundle="@CMAKE_BINARY_DIR@/Kestio.app"
for part in Helpers/KestioCLI Linux/Kestio; do
    [ -x "$bundle/Contents/$part" ] || { echo "cold-start: no $part in $bundle" >&2; exit 1; }
done
for tool in Xvfb openbox dbus-daemon ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "cold-start: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    pkill -f "^$bundle/Contents/Linux/Kestio" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" --print-pid=4 \
    4>"$work/bus.pid" >/dev/null
pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

seconds() { python3 -c 'import time; print(time.monotonic())'; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
: >"$work/studio" && : >"$work/ffmpeg"
for _ in $(seq 10); do
    start=$(seconds)
    "$bundle/Contents/Helpers/KestioCLI" capabilities </dev/null >/dev/null
    end=$(seconds)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/studio"
    pkill -TERM -f "^$bundle/Contents/Linux/Kestio"
    for _ in $(seq 200); do pgrep -f "^$bundle/Contents/Linux/Kestio" >/dev/null || break; sleep 0.02; done

    start=$(seconds)
    ffmpeg -nostdin -hide_banner -v error -f x11grab -i "$DISPLAY" -frames:v 1 -f null - </dev/null
    end=$(seconds)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/ffmpeg"
done
studio=$(median <"$work/studio")
reference=$(median <"$work/ffmpeg")
awk -v s="$studio" -v r="$reference" 'BEGIN {
    printf "cold start to handshake: %.1f ms; ffmpeg x11grab one frame: %.1f ms; ratio %.2f (goal <= 3)\n",
        s * 1000, r * 1000, s / r }'
