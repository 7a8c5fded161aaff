#!/usr/bin/env bash
# Records a short real screen session (Xvfb, an xterm driven by xdotool, captured with
# ffmpeg's x11grab), renders it with KestioRenderDemo and checks the MP4 and GIF.
#   render-demo.sh <KestioRenderDemo> [output folder]
set -euo pipefail

renderer=$1
out=${2:-$(mktemp -d)}
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

xterm -geometry 90x24+160+120 -fa Monospace -fs 13 -bg '#1e1e2e' -fg '#e0e0e0' \
    -e bash --norc >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --class xterm >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5

# Raw capture keeps the grabber's wall-clock timestamps, so events line up exactly.
ffmpeg -nostdin -v error -y -f x11grab -draw_mouse 0 -framerate 30 -video_size 1280x720 -i "$DISPLAY" \
    -frames:v 180 -copyts -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv444p "$work/raw.mkv" &
recorder=$!
pids+=($recorder)
sleep 0.6

now() { date +%s.%N; }
: >"$work/events.abs"
move_to() { # x y steps
    local x0 y0
    eval "$(xdotool getmouselocation --shell)"
    x0=$X y0=$Y
    for i in $(seq 1 "$3"); do
        local x=$((x0 + ($1 - x0) * i / $3)) y=$((y0 + ($2 - y0) * i / $3))
        xdotool mousemove "$x" "$y"
        echo "$(now) $x $y move" >>"$work/events.abs"
        sleep 0.03
    done
}
click() {
    eval "$(xdotool getmouselocation --shell)"
    xdotool click 1
    echo "$(now) $X $Y click" >>"$work/events.abs"
}
# Types key by key and records each key with its caption label, as the studio's key
# recording would.
press() { # label xdotool-key...
    local label=$1
    shift
    eval "$(xdotool getmouselocation --shell)"
    xdotool key "$@"
    echo "$(now) $X $Y key $label" >>"$work/events.abs"
    sleep 0.06
}
type_text() {
    local text=$1 c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
            " ") press Space space ;;
            *) press "$c" "$c" ;;
        esac
    done
}
xdotool mousemove 640 360
move_to 420 260 20
click
type_text "echo Kestio renders this demo"
press Return Return
move_to 900 480 25
click
move_to 700 300 15
click
wait "$recorder"

start=$(ffprobe -v error -select_streams v:0 -show_entries stream=start_time -of csv=p=0 "$work/raw.mkv")
awk -v s="$start" '{ $1 = sprintf("%.6f", $1 - s); print }' "$work/events.abs" >"$out/events.txt"
ffmpeg -nostdin -v error -y -i "$work/raw.mkv" -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p \
    "$out/take.mp4"

"$renderer" "$out/take.mp4" "$out/events.txt" "$out"

fail() { echo "render-demo: $*" >&2; exit 1; }
probe() { ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of csv=p=0 "$out/demo.mp4"; }
[ "$(probe v:0 codec_tag_string)" = avc1 ] || fail "no H.264 track"
[ "$(probe a:0 codec_name)" = aac ] || fail "no AAC track"
[ "$(probe v:0 r_frame_rate)" = 30/1 ] || fail "not 30 fps"
[ "$(probe v:0 color_space,color_transfer,color_primaries)" = bt709,bt709,bt709 ] || fail "not BT.709"
frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "$out/demo.mp4")
[ "$frames" -ge 150 ] || fail "only $frames frames"
# Read whole before matching: `gifsicle --info | grep -q` lets grep quit at its first match,
# and gifsicle, still writing the long per-frame listing, dies of SIGPIPE, which pipefail
# reports as a failed check (more often the busier the machine).
info=$(gifsicle --info "$out/demo.gif")
grep -q "^\* .* 75 images" <<<"$info" || fail "the GIF does not have 75 frames"
grep -q "loop forever" <<<"$info" || fail "the GIF does not loop"
# The keys typed are in the take as captions and as typing (for the typing sounds).
cues=$(jq '.cues | length' "$out/take.json")
typed=$(jq '[.interactions[] | select(.kind.typing)] | length' "$out/take.json")
[ "$cues" -ge 29 ] || fail "only $cues key captions"
[ "$typed" -ge 29 ] || fail "only $typed typing events"
# The typing is heard: no cut or speed change in the demo, so source and output times agree.
first_key=$(awk '$4 == "key" { print $1; exit }' "$out/events.txt")
loudest=$(ffmpeg -nostdin -v info -ss "$first_key" -t 1 -i "$out/demo.mp4" -vn -af volumedetect \
    -f null - 2>&1 | sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB.*/\1/p')
awk -v v="${loudest:--999}" 'BEGIN { exit !(v > -30) }' || fail "no typing sounds (max ${loudest:-?} dB)"
if find "$out" -maxdepth 1 -name '.kestio-*' | grep -q .; then fail "a temporary file was left"; fi
echo "render-demo: $out/demo.mp4 ($frames frames, $cues key captions) and $out/demo.gif"
