#!/usr/bin/env bash
# Ctrl+C in the overlay to the PNG in another program's hands: from the key press until a client
# asking the clipboard for image/png has received the whole picture, at 1920x1080 and 3840x2160,
# with the whole screen selected. Optionally the same for a second build, run for run.
# Usage: bench/cli/copy.sh BUILD_DIR [RUNS] [OTHER_BUILD_DIR]
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
RUNS=${2:-7}
OTHER=${3:+$(cd "$3" && pwd)}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/e2e/harness.sh
source "$here/../../tests/e2e/harness.sh"
HARNESS_RUN=$(mktemp -d /tmp/bench-copy.XXXXXX)
trap 'stop_display; rm -rf "$HARNESS_RUN"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
overlay_up() { [ -n "$(xdotool search --onlyvisible --class snipora 2>/dev/null | while read -r id; do
  eval "$(xdotool getwindowgeometry --shell "$id")"; [ "$WIDTH" = "$W" ] && [ "$HEIGHT" = "$H" ] && echo "$id"; done)" ]; }
png_arrived() { timeout 20 xclip -selection clipboard -t image/png -o >"$HARNESS_RUN/got.png" 2>/dev/null &&
  [ -s "$HARNESS_RUN/got.png" ]; }

# one_run BIN: one timed copy (microseconds on stdout); the instance of BIN is running.
one_run() {
  local bin=$1 t
  "$bin" gui >/dev/null 2>&1 &
  _poll 20 overlay_up || { echo "the overlay did not open" >&2; return 1; }
  clipboard_clear
  xdotool mousemove 0 0 mousedown 1 mousemove $((W / 2)) $((H / 2)) mousemove $((W - 1)) $((H - 1)) mouseup 1
  _poll 5 _pointer_at $((W - 1)) $((H - 1))
  t=$(now)
  xdotool key ctrl+c
  _poll 20 png_arrived || { echo "no image/png on the clipboard" >&2; return 1; }
  echo $(( ($(now) - t) / 1000 ))
}

for size in 1920x1080 3840x2160; do
  W=${size%x*} H=${size#*x}
  HARNESS_WM=none start_display "$W" "$H" || exit 1
  make_test_image "$W" "$H" "$HARNESS_RUN/bg.png"
  convert "$HARNESS_RUN/bg.png" \( -size "$((W / 2))x$((H / 2))" plasma:fractal -blur 0x1 \) \
    -geometry +0+0 -composite -depth 8 "PNG24:$HARNESS_RUN/desk.png"
  feh --no-fehbg --bg-center "$HARNESS_RUN/desk.png"
  for bin in "$BUILD/app/snipora" ${OTHER:+"$OTHER/app/snipora"}; do
    use_private_home
    "$bin" full --path "$HARNESS_RUN/warm.png" >/dev/null || exit 1 # starts the instance
    pid=$(tr -dc 0-9 <"$XDG_RUNTIME_DIR/snipora.lock")
    HARNESS_PIDS+=("$pid")
    : >"$HARNESS_RUN/times.txt"
    for ((i = 0; i < RUNS; i++)); do one_run "$bin" >>"$HARNESS_RUN/times.txt" || exit 1; done
    kill "$pid"
    awk -v size="$size" -v bin="$bin" -v m="$(median <"$HARNESS_RUN/times.txt")" -v n="$RUNS" \
      -v b="$(stat -c %s "$HARNESS_RUN/got.png")" \
      'BEGIN { printf "%s %s: Ctrl+C to image/png received %.1f ms (%d bytes), median of %d\n", size, bin, m / 1000, b, n }'
  done
  stop_display
done
