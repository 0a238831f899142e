#!/usr/bin/env bash
# Recording a whole screen and recording at 200 %: `record --screen 0` has the screen's size and
# pixels and no panel in any frame (there is no room for one outside the area, so none shows);
# on a screen at 200 % a region of logical pixels is recorded in the screen's own pixels, twice
# the logical size, and the panel shows beside it.
source "$(dirname "$0")/common.sh"
[ -x "$FIXTURES/videoprobe" ] || fail "build the videoprobe target first (looked in $FIXTURES)"

e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"
panel_shown() { wait_window '^Snipora recording$' 0 >/dev/null 2>&1; }
video_size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }
# first_frame_is VIDEO X Y W H: the video's first frame is the background's W x H at X,Y, within
# the lossy codec's tolerance: a normalised RMSE of 0.07 (the grid's 1-px lines lose colour in
# 4:2:0; the same picture one pixel off is at 0.12).
first_frame_is() {
  ffmpeg -v error -y -i "$1" -frames:v 1 "$OUT/first.png" || return 1
  convert "$OUT/first.png" -crop "${4}x${5}+0+0" +repage "$OUT/first-area.png"
  convert "$BG" -crop "${4}x${5}+${2}+${3}" +repage "$OUT/expected-area.png"
  local rmse
  rmse=$(compare -metric RMSE "$OUT/first-area.png" "$OUT/expected-area.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  hlog "first frame: RMSE $rmse"
  awk -v r="$rmse" 'BEGIN { exit !(r != "" && r + 0 <= 0.07) }'
}

start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480

timeout 60 "$SNIPORA_BIN" record --screen 0 --fps 10 --duration 2 --path "$OUT" >"$OUT/screen.out" 2>"$OUT/screen.err" &
pid=$!
seen=0
while _alive "$pid"; do panel_shown && seen=1; sleep 0.05; done
wait "$pid"
check "recording screen 0 exits 0 ($(cat "$OUT/screen.err"))" test $? -eq 0
file=$(cat "$OUT/screen.out")
check "no panel shows when the area is the whole desktop" test "$seen" -eq 0
check "the video has the screen's size" test "$(video_size "$file")" = 640x480
n=$("$FIXTURES/videoprobe" "$file" | sed -n '1s/.* frames \([0-9]*\)$/\1/p')
check "2 s at 10 fps: 20 frames (${n:-none})" test "${n:-0}" -ge 19 -a "${n:-0}" -le 21
# The launcher sits in the bottom-right corner; the rest is the background.
check "the frames are the screen's pixels" first_frame_is "$file" 0 0 560 370

# The same desktop at 200 %: Qt's screen is 320 x 240 logical pixels.
_stop_pid "$APP_PID"
export QT_SCREEN_SCALE_FACTORS=2
start_app
key Escape
check "the overlay at 200 % closes" wait_no_window snipora 5 640 480
timeout 60 "$SNIPORA_BIN" record --region 20,20,160,100 --fps 10 --duration 1 --path "$OUT" \
  >"$OUT/hidpi.out" 2>"$OUT/hidpi.err" &
pid=$!
check "the panel shows beside the area at 200 %" _poll 10 panel_shown
wait "$pid"
check "recording at 200 % exits 0 ($(cat "$OUT/hidpi.err"))" test $? -eq 0
file=$(cat "$OUT/hidpi.out")
check "160 x 100 logical pixels at 200 % record as 320 x 200" test "$(video_size "$file")" = 320x200
check "at the screen's own pixels" first_frame_is "$file" 40 40 320 200
