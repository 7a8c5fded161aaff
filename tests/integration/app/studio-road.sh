#!/usr/bin/env bash
# The agent's road through a real studio: under a private Xvfb with openbox and a private
# session bus, the installed `kestio` launches the studio in the background, records a real
# xterm while xdotool clicks and types into it, edits the take with one batch (a cut, a
# cursor zoom, a subtitle), exports an MP4 and a GIF, and checks every step's reply and the
# files with ffprobe and gifsicle.
#   studio-road.sh <build folder holding Kestio.app> [output folder]
# With KESTIO_ROAD_FULL=1 it goes on through the studio's life cycle: a second studio
# started by hand and by the tool, two tools launching at once, SIGTERM during a recording,
# SIGKILL and the sweep, and a copy of the bundle refused.
set -euo pipefail

build=$(cd "$1" && pwd)
out=${2:-}
work=$(mktemp -d)
[ -n "$out" ] || out="$work/out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
pids=()
studio_pid() { pgrep -f "^$build/Kestio.app/Contents/Linux/Kestio" | sed -n 1p || true; }
cleanup() {
    local pid
    pid=$(studio_pid)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "studio-road: $*" >&2
    exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do grep -q '^[0-9]' "$work/display" 2>/dev/null && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
xprop -root >/dev/null 2>&1 || fail "Xvfb did not start"

dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" \
    --print-pid=4 4>"$work/bus.pid" >/dev/null
pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"

# Read whole, then matched: `xprop | grep -q` can fail under pipefail when grep quits first.
wm_up() {
    local property
    property=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) && [[ $property == *"window id #"* ]]
}
for attempt in 1 2 3; do
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 200); do wm_up && break; sleep 0.05; done
    wm_up && break
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
done
pids+=("$wm")
wm_up || fail "openbox did not start: $(cat "$work/openbox.log")"

title="kestio-road-$$"
# Listed once the window manager manages it.
managed() {
    local id list
    list=$(xprop -root _NET_CLIENT_LIST 2>/dev/null) || return 1
    for id in $(xdotool search --name "$title" 2>/dev/null); do
        grep -qi "$(printf '0x%x' "$id")" <<<"$list" && return 0
    done
    return 1
}
# Openbox announces itself a moment before it manages new windows: a window mapped in that
# gap stays unmanaged, so a terminal that is not managed soon is started again.
for attempt in 1 2 3; do
    xterm -T "$title" -geometry 80x20+200+150 -fa Monospace -fs 13 -bg '#1e1e2e' -fg '#e0e0e0' \
        -e bash --norc >/dev/null 2>&1 &
    terminal=$!
    for _ in $(seq 200); do managed && break; sleep 0.05; done
    managed && break
    kill "$terminal" 2>/dev/null || true
    wait "$terminal" 2>/dev/null || true
done
pids+=("$terminal")
managed || fail "openbox does not manage the xterm"
sleep 0.3

# The tool as an agent gets it: linked by its own install command.
"$build/Kestio.app/Contents/Helpers/KestioCLI" install --bin-dir "$HOME/bin" \
    --skills-dir "$HOME/skills" >"$work/install.json"
kestio="$HOME/bin/kestio"
[ -L "$kestio" ] || fail "install made no link: $(cat "$work/install.json")"

# With KESTIO_ROAD_REPLIES=1 each reply is shown on a line of its own after its command
# (long words such as tokens and ids shortened), cut to 240 characters.
run() { # expected-exit command...
    local expected=$1 status=0 line word
    shift
    "$kestio" "$@" >"$work/reply.json" 2>"$work/stderr" || status=$?
    [ "$status" = "$expected" ] || fail "kestio $* exited $status: $(cat "$work/reply.json" "$work/stderr")"
    if [ "${KESTIO_ROAD_REPLIES:-}" = 1 ]; then
        line="kestio"
        for word in "$@"; do
            ((${#word} <= 20)) || word="${word:0:8}…"
            line+=" $word"
        done
        line+=" → $(jq -c . <"$work/reply.json" 2>/dev/null || tr '\n' ' ' <"$work/reply.json")"
        ((${#line} <= 240)) || line="${line:0:239}…"
        echo "$line" >&2
    fi
    cat "$work/reply.json"
}
field() { jq -er "$1" <"$work/reply.json" || fail "no $1 in $(cat "$work/reply.json")"; }

[ -z "$(studio_pid)" ] || fail "a studio runs before the first command"
run 0 sources >/dev/null
[ -n "$(studio_pid)" ] || fail "the tool launched no studio"
if xdotool search --onlyvisible --class Kestio >/dev/null 2>&1; then
    fail "the tool-host studio shows a window"
fi
token=$(jq -er --arg t "$title" \
    'first(.result.sources[] | select(.type == "window" and .name == $t) | .token)' \
    <"$work/reply.json") || fail "the xterm is not among the sources: $(cat "$work/reply.json")"

newSession() { tr a-f A-F </proc/sys/kernel/random/uuid; }
session=$(newSession)
run 0 record start --session "$session" --source "$token" >/dev/null
for _ in $(seq 300); do
    run 0 record status "$session" >/dev/null
    [ "$(field .result.state)" = ready ] && break
    sleep 0.1
done
[ "$(field .result.state)" = ready ] || fail "the recording never became ready"

# The demonstration itself: towards the prompt, a click, typing at a readable pace.
window=$(xdotool search --onlyvisible --name "$title" | sed -n 1p)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.4
# Relative moves, so the pointer's path is real motion.
for _ in $(seq 24); do
    xdotool mousemove_relative -- -12 -7
    sleep 0.03
done
xdotool click 1
sleep 0.4
xdotool type --delay 110 "echo Kestio records this terminal"
xdotool key Return
sleep 0.6
xdotool type --delay 110 "ls /"
xdotool key Return
sleep 1
run 0 record status "$session" >/dev/null
awk -v s="$(field .result.sourceSeconds)" 'BEGIN { exit !(s > 0) }' ||
    fail "no source seconds while recording"

run 0 record stop "$session" >/dev/null
[ "$(field .result.state)" = saved ] || fail "stop did not save: $(cat "$work/reply.json")"
folder="$XDG_DATA_HOME/Kestio/Recordings/$session"
[ -f "$folder/recording.json" ] && [ ! -e "$folder/.owner" ] || fail "the folder is not complete"

run 0 project inspect "$session" >/dev/null
revision=$(field .result.revision)
duration=$(field .result.duration)
rm -f "$out/frame.png" "$out/demo.mp4" "$out/demo.gif"
run 0 project frame "$session" --source-at 1 --out "$out/frame.png" >/dev/null
[ -s "$out/frame.png" ] || fail "no frame still"

cut_end=0.4
zoom_from=$(awk -v d="$duration" 'BEGIN { printf "%.3f", d * 0.3 }')
zoom_to=$(awk -v d="$duration" 'BEGIN { printf "%.3f", d * 0.9 }')
cat >"$work/edits.json" <<EOF
{"operations":[
  {"type":"cut","from":0,"to":$cut_end},
  {"type":"zoom","from":$zoom_from,"to":$zoom_to,"position":"cursor","scale":2},
  {"type":"subtitle","from":$zoom_from,"to":$zoom_to,"text":"Kestio records this terminal"}
]}
EOF
run 0 project edit "$session" --base "$revision" --file "$work/edits.json" >/dev/null
revision2=$(field .result.revision)
output=$(field .result.outputDuration)
awk -v o="$output" -v d="$duration" 'BEGIN { exit !(o < d) }' || fail "the cut did not shorten the edit"
[[ $(field '.result.subtitles[0].text') == *"Kestio records"* ]] || fail "the subtitle is not listed"
run 1 project edit "$session" --base "$revision" --file "$work/edits.json" >/dev/null
[ "$(field .error.code)" = revision_conflict ] || fail "a stale revision was not refused"


run 0 project export "$session" --revision "$revision2" --out "$out/demo.mp4" >/dev/null
run 0 project export "$session" --revision "$revision2" --out "$out/demo.gif" --gif-seconds 5 >/dev/null
run 1 project export "$session" --revision "$revision2" --out "$out/demo.mp4" >/dev/null
[ "$(field .error.code)" = output_exists ] || fail "an existing export was replaced"

probe=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=codec_name,width,height,avg_frame_rate,nb_read_frames -of json "$out/demo.mp4")
[ "$(jq -r '.streams[0].codec_name' <<<"$probe")" = h264 ] || fail "demo.mp4 is not H.264"
[ "$(jq -r '.streams[0].avg_frame_rate' <<<"$probe")" = 30/1 ] || fail "demo.mp4 is not 30 fps"
frames=$(jq -r '.streams[0].nb_read_frames' <<<"$probe")
expected=$(awk -v o="$output" 'BEGIN { f = o * 30; n = int(f); if (n < f - 1e-6) n++; print n }')
[ "$frames" = "$expected" ] || fail "demo.mp4 has $frames frames, not $expected"
gif=$(gifsicle --info "$out/demo.gif")
grep -q "loop forever" <<<"$gif" || fail "demo.gif does not loop"

if [ "${KESTIO_ROAD_FULL:-}" = 1 ]; then
    studio="$build/Kestio.app/Contents/Linux/Kestio"
    wait_gone() { # pid
        for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
        return 1
    }

    # A project the user has open is not the agent's to change.
    run 0 project open "$session" >/dev/null
    [ "$(field .result.id)" = "$session" ] || fail "open answered another id"
    run 1 project edit "$session" --base "$revision2" --file "$work/edits.json" >/dev/null
    [ "$(field .error.code)" = project_busy ] || fail "an open project was edited"

    # A second studio: by hand it asks the first to show itself and exits 0; launched for
    # the tool it exits with the dedicated status; the first keeps serving.
    dbus-monitor --session "interface='org.freedesktop.Application',member='Activate'" \
        >"$work/monitor.log" 2>/dev/null &
    pids+=($!)
    sleep 0.3
    first=$(studio_pid)
    status=0
    timeout 20 "$studio" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" = 0 ] || fail "a second studio by hand exited $status"
    status=0
    timeout 20 "$studio" --kestio-cli-host </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" = 75 ] || fail "a second tool-host studio exited $status"
    sleep 0.3
    [ "$(grep -c 'member=Activate' "$work/monitor.log")" = 1 ] || fail "the first studio got no Activate"
    [ "$(studio_pid)" = "$first" ] || fail "the first studio is gone"
    run 0 capabilities >/dev/null

    # SIGTERM while an agent records: the studio stops the session, saves it and exits 0.
    session2=$(newSession)
    run 0 record start --session "$session2" --source "$token" >/dev/null
    sleep 1.5
    kill -TERM "$first"
    wait_gone "$first" || fail "the studio did not end after SIGTERM"
    run 0 record status "$session2" >/dev/null
    [ "$(field .result.state)" = saved ] || fail "the recording was not saved: $(cat "$work/reply.json")"

    # SIGKILL mid-recording: the next studio keeps the take, as far as it was written, as an
    # interrupted recording of its session.
    session3=$(newSession)
    run 0 record start --session "$session3" --source "$token" >/dev/null
    sleep 2.5
    victim=$(studio_pid)
    kill -KILL "$victim"
    wait_gone "$victim" || fail "the studio survived SIGKILL"
    [ -d "$XDG_DATA_HOME/Kestio/Recordings/$session3" ] || fail "no folder for the killed session"
    run 0 record status "$session3" >/dev/null
    [ "$(field .result.state)" = interrupted ] || fail "the killed take was lost: $(cat "$work/reply.json")"
    [ -f "$XDG_DATA_HOME/Kestio/Recordings/$session3/recording.json" ] || fail "the killed take is not a recording"
    [ ! -e "$XDG_DATA_HOME/Kestio/Recordings/.unfinished-$session3" ] || fail "a kept take got a marker"

    # SIGTERM while the tool waits for an export: the tool gets the export's reply.
    current=$(studio_pid)
    rm -f "$out/term.mp4"
    "$kestio" project export "$session" --revision "$revision2" --out "$out/term.mp4" \
        >"$work/term.json" 2>&1 &
    exporter=$!
    for _ in $(seq 400); do
        find "$out" -maxdepth 1 -name '.kestio-*' | grep -q . && break
        sleep 0.01
    done
    kill -TERM "$current"
    wait "$exporter" || fail "the waiting tool failed after SIGTERM: $(cat "$work/term.json")"
    [ "$(jq -r .ok <"$work/term.json")" = true ] || fail "the export's reply is not ok: $(cat "$work/term.json")"
    [ -s "$out/term.mp4" ] || fail "the acknowledged export is missing"
    wait_gone "$current" || fail "the studio did not end after SIGTERM"

    # Two tools at once with no studio running: both succeed, one studio runs.
    current=$(studio_pid)
    if [ -n "$current" ]; then
        kill -TERM "$current"
        wait_gone "$current" || fail "the studio did not end"
    fi
    "$kestio" capabilities >"$work/a.json" 2>&1 &
    a=$!
    "$kestio" capabilities >"$work/b.json" 2>&1 &
    b=$!
    wait "$a" || fail "the first of two tools failed: $(cat "$work/a.json")"
    wait "$b" || fail "the second of two tools failed: $(cat "$work/b.json")"
    # The studio that lost the lock exits at once; give it a moment to be gone.
    for _ in $(seq 100); do [ "$(pgrep -fc "^$studio")" = 1 ] && break; sleep 0.05; done
    [ "$(pgrep -fc "^$studio")" = 1 ] || fail "two tools started more than one studio"

    # The tool of a copy of the bundle does not talk to this studio.
    cp -a "$build/Kestio.app" "$work/Copy.app"
    status=0
    "$work/Copy.app/Contents/Helpers/KestioCLI" capabilities >"$work/reply.json" 2>/dev/null || status=$?
    [ "$status" = 1 ] && [ "$(field .error.code)" = host_mismatch ] ||
        fail "a copy's tool was not refused: $(cat "$work/reply.json")"

    # The session bus goes away under a recording studio: it saves the take and quits,
    # releasing the library, instead of living on out of reach.
    session4=$(python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')
    run 0 record start --session "$session4" --source "$token" >/dev/null
    sleep 1.5
    victim=$(studio_pid)
    kill "$(cat "$work/bus.pid")"
    wait_gone "$victim" || fail "the studio outlived its session bus"
    [ -f "$XDG_DATA_HOME/Kestio/Recordings/$session4/recording.json" ] ||
        fail "the take was not saved when the bus went away"
fi

if [ -n "${2:-}" ]; then
    echo "$out/demo.mp4"
    echo "$out/demo.gif"
fi
echo "studio-road: passed"
