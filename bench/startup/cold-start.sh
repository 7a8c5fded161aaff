#!/usr/bin/env bash
# Cold start, median of 10 each, on one private Xvfb with openbox and a private bus:
# - the tool spawning the studio until the handshake is answered (the tool's first command
#   returns), against the process time of ffmpeg grabbing one frame of the same X server;
# - the studio started as its desktop entry starts it, with reduced motion on (a portal that
#   says animations are off, so no launch panel plays first), over a library of 1,000
#   recordings, from exec until its main window is on screen, against a minimal Qt Widgets
#   program showing a QMainWindow with one label. Goal: at most 2x.
# Windows are looked for with `xdotool search --onlyvisible` every 5 ms (its --sync polls
# only every half second). Prints the times and their ratios; fails when it cannot run.
set -euo pipefail
bundle="@CMAKE_BINARY_DIR@/Kestio.app"
for part in Helpers/KestioCLI Linux/Kestio; do
    [ -x "$bundle/Contents/$part" ] || { echo "cold-start: no $part in $bundle" >&2; exit 1; }
done
minimal="@CMAKE_BINARY_DIR@/bench-helpers/kestio_bench_minimal_window"
portal="@CMAKE_BINARY_DIR@/bench-helpers/kestio_bench_reduced_motion_portal"
for helper in "$minimal" "$portal"; do
    [ -x "$helper" ] || { echo "cold-start: no $helper" >&2; exit 1; }
done
for tool in Xvfb openbox dbus-daemon ffmpeg python3 xdotool; do
    command -v "$tool" >/dev/null || { echo "cold-start: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    pkill -f "^$bundle/Contents/Linux/Kestio" 2>/dev/null || true
    pkill -f "^$minimal" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER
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
# report WHAT TIMES REFERENCE-NAME REFERENCE-TIMES GOAL: the medians and their ratio.
report() {
    awk -v what="$1" -v s="$(median <"$2")" -v ref="$3" -v r="$(median <"$4")" -v goal="$5" 'BEGIN {
        printf "%s: %.1f ms; %s: %.1f ms; ratio %.2f (goal <= %s)\n", what, s * 1000, ref, r * 1000, s / r, goal }'
}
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
report "cold start to handshake" "$work/studio" "ffmpeg x11grab one frame" "$work/ffmpeg" 3

# A library of 1,000 recordings: each a folder with its recording document, as the store
# lists them.
python3 - "$XDG_DATA_HOME/Kestio/Recordings" <<'PY'
import json, os, sys, uuid
root = sys.argv[1]
os.makedirs(root, mode=0o700, exist_ok=True)
for i in range(1000):
    folder = os.path.join(root, str(uuid.uuid4()).upper())
    os.mkdir(folder, 0o700)
    with open(os.path.join(folder, "recording.json"), "w") as f:
        json.dump({"version": 2, "recordedAt": 780000000 + i * 60, "duration": 12.5 + i % 50}, f)
PY
# A clock that costs no interpreter start, as the poll below must not either.
now() { date +%s.%N; }
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
time_window() {
    local title=$1 out=$2 pid start end
    shift 2
    start=$(now)
    "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 4000); do shown "$title" && break; sleep 0.005; done
    end=$(now)
    shown "$title" || { echo "cold-start: no window \"$title\" from $*" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$out"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
}
coproc PORTAL { exec "$portal"; }
pids+=("$PORTAL_PID")
read -r -t 10 ready <&"${PORTAL[0]}" && [ "$ready" = ready ] \
    || { echo "cold-start: the portal did not start" >&2; exit 1; }
: >"$work/window" && : >"$work/minimal"
for _ in $(seq 10); do
    time_window '^Kestio$' "$work/window" "$bundle/Contents/Linux/Kestio"
    time_window '^kestio-minimal-window$' "$work/minimal" "$minimal"
done
report "cold start to main window (1,000 recordings)" "$work/window" \
    "minimal Qt window" "$work/minimal" 2
