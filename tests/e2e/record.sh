#!/usr/bin/env bash
# `snipora record --duration` of a window that changes colour and counts ten times a second: the
# file (MP4, WebM, GIF) has the asked format, rate and length (frames within one), its times
# increase, the counter runs in order without gaps, every frame shows the window's colours (so the recording's panel,
# shown beside the area while it runs, is in none), and cancelling keeps no file.
source "$(dirname "$0")/common.sh"

[ -x "$FIXTURES/colorclock" ] && [ -x "$FIXTURES/videoprobe" ] ||
  fail "build the colorclock and videoprobe targets first (looked in $FIXTURES)"

e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"

start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480

spawn colorclock "$FIXTURES/colorclock" 100 60 320 240 100
_poll 10 grep -q shown "$HARNESS_RUN/colorclock.log" || fail "the clock window did not show"

# panel_apart: the panel is mapped and lies wholly outside the recorded 100,60 320x240.
panel_apart() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  id=$(wait_window '^Snipora recording$' 0 2>/dev/null) || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  hlog "panel at $X,$Y ${WIDTH}x$HEIGHT"
  (( X + WIDTH <= 100 || X >= 420 || Y + HEIGHT <= 60 || Y >= 300 ))
}

# record_and_check FORMAT FPS SECONDS CODEC PIXEL_FORMAT
record_and_check() {
  local format=$1 fps=$2 seconds=$3 codec=$4 pixfmt=$5 file probe frames
  timeout 60 "$SNIPORA_BIN" record --region 100,60,320,240 --format "$format" --fps "$fps" \
    --duration "$seconds" --path "$OUT" >"$OUT/$format.out" 2>"$OUT/$format.err" &
  local pid=$!
  check "$format: the panel shows beside the area while recording" _poll 10 panel_apart
  wait "$pid"
  check "$format: record exits 0 ($(cat "$OUT/$format.err"))" test $? -eq 0
  file=$(cat "$OUT/$format.out")
  check "$format: a time-stamped file in the folder" \
    bash -c "[[ '$file' =~ ^$OUT/lumo_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.$format\$ ]]"
  check "$format: the panel is gone after the recording" wait_no_window '^Snipora recording$' 5

  read -r _ duration < <(ffprobe -v error -show_entries format=duration -of default=nw=1 "$file" | tr '=' ' ')
  hlog "$format: ffprobe duration $duration"
  check "$format: ffprobe sees ${seconds} s" \
    awk -v d="$duration" -v s="$seconds" -v f="$fps" 'BEGIN { exit !(d >= s - 1.5 / f && d <= s + 1.5 / f) }'
  check "$format: ffprobe sees $codec $pixfmt at $fps fps" test \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt,r_frame_rate -of csv=p=0 "$file")" \
    = "$codec,$pixfmt,$fps/1"
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$file")
  check "$format: $((fps * seconds)) frames ($frames)" test "$(( frames - fps * seconds ))" -ge -1 -a "$(( frames - fps * seconds ))" -le 1

  probe="$OUT/$format.probe"
  "$FIXTURES/videoprobe" "$file" >"$probe" || fail "$format: the file does not decode"
  check "$format: times start at 0 and increase by one frame each" awk -v f="$fps" 'NR == 2 && $1 != 0 { exit 1 }
      NR > 2 { d = ($1 - last) * f; if (d < 0.5 || d > 1.5) { print "step " d " at " $1 > "/dev/stderr"; exit 1 } }
      NR > 1 { last = $1 }' "$probe"
  # The clock ticks every 100 ms: its counter goes up by 0 or 1 from frame to frame, and spans
  # the recording's length.
  check "$format: the counter runs in order without gaps" awk -v s="$seconds" 'NR > 1 {
      if (NR > 2 && ($2 < last || $2 > last + 1)) { print "jump " last " -> " $2 " at " $1 > "/dev/stderr"; exit 1 }
      if (NR == 2) first = $2; last = $2 }
      END { span = last - first; if (span < s * 10 - 2 || span > s * 10 + 1) { print "span " span > "/dev/stderr"; exit 1 } }' "$probe"
  check "$format: every frame is the window's colours only" awk -F'[ ,]' 'NR > 1 && $6 > 40 {
      print "frame at " $1 " differs by " $6 > "/dev/stderr"; exit 1 }' "$probe"
}

record_and_check mp4 30 3 h264 yuv420p
record_and_check webm 15 2 vp9 yuv420p
# Each rate at least twice the clock's: at the same rate a grab's jitter could skip a tick.
record_and_check gif 20 3 gif bgra

# Cancel a GIF from the panel: exit 1, no file left (not even the GIF's hidden first pass).
videos() { find "$OUT" -type f ! -name '*.out' ! -name '*.err' ! -name '*.probe' | wc -l; }
before=$(videos)
timeout 60 "$SNIPORA_BIN" record --region 100,60,320,240 --format gif --path "$OUT" >"$OUT/cancel.out" 2>"$OUT/cancel.err" &
pid=$!
check "the panel shows for the recording to cancel" _poll 10 panel_apart
check "the GIF's first pass is being written" _poll 10 bash -c "find '$OUT' -name '.*.frames.mkv' | grep -q ."
panel=$(wait_window '^Snipora recording$' 0)
eval "$(xdotool getwindowgeometry --shell "$panel")"
# Cancel is the panel's last button.
click $(( X + WIDTH - 20 )) $(( Y + HEIGHT / 2 ))
wait "$pid"
check "a cancelled recording exits 1" test $? -eq 1
check "a cancelled recording says so" grep -q cancelled "$OUT/cancel.err"
check "a cancelled recording leaves no file" test "$(videos)" -eq "$before"
check "the instance still runs" app_alive
