#!/usr/bin/env bash
# FIFOs and floods: a FIFO in place of the settings file does not hang the start, a pasted path
# naming a FIFO gives a warning at once, and text naming one picture 10,000 times pastes the first
# 100 as one undo step within seconds, without a memory blow-up.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

clipboard_set_text() {
  spawn "clipboard-$RANDOM" xclip -selection clipboard -i -quiet "$1"
  _poll 3 _clipboard_has UTF8_STRING
}
error_boxes() { xdotool search --onlyvisible --name '^错误$' 2>/dev/null | wc -l; }
no_error_box() { [ "$(error_boxes)" -eq 0 ]; }
peak_rss_mb() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$APP_PID/status"; }
magenta_pixels() {
  convert "$1" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' -colorspace gray \
    -format '%[fx:int(mean*w*h)]' info:
}
has_magenta() { screenshot "$HARNESS_RUN/shot.png" && (( $(magenta_pixels "$HARNESS_RUN/shot.png") > 100 )); }
no_magenta() { screenshot "$HARNESS_RUN/shot.png" && (( $(magenta_pixels "$HARNESS_RUN/shot.png") == 0 )); }

# A FIFO that nobody writes to, where the settings file goes.
mkdir -p "$XDG_CONFIG_HOME/vexshot"
mkfifo "$XDG_CONFIG_HOME/vexshot/vexshot.conf"
start_app
check "the overlay opens although the settings file is a FIFO" app_alive
drag 100 100 500 400
settle
base=$(peak_rss_mb)

# A pasted path naming a FIFO.
mkfifo "$HARNESS_RUN/pipe.png"
printf '%s\n' "$HARNESS_RUN/pipe.png" >"$HARNESS_RUN/fifo-path.txt"
clipboard_set_text "$HARNESS_RUN/fifo-path.txt" || fail "clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
BOX=$(wait_window '^错误$' 5) || fail "no warning for the FIFO"
focus_window "$BOX" || true
key Return
check "the warning closes" _poll 5 no_error_box

# One picture named 10,000 times.
convert -size 30x20 xc:'#ff00ff' "PNG24:$HARNESS_RUN/magenta.png"
for i in $(seq 1 10000); do echo "$HARNESS_RUN/magenta.png"; done >"$HARNESS_RUN/many.txt"
clipboard_set_text "$HARNESS_RUN/many.txt" || fail "clipboard"
focus_window "$OVERLAY" || true
started=$(date +%s)
key ctrl+v
BOX=$(wait_window '^错误$' 20) || fail "no word about the skipped files"
hlog "the paste took $(( $(date +%s) - started )) s"
screenshot "$HARNESS_RUN/skipped.png"
focus_window "$BOX" || true
key Return
check "the message closes" _poll 5 no_error_box
check "the pictures are on the canvas" _poll 5 has_magenta
peak=$(peak_rss_mb)
hlog "peak memory ${base} MB before, ${peak} MB after"
check "no memory blow-up" test $((peak - base)) -lt 200
focus_window "$OVERLAY" || true
key ctrl+z
check "one undo takes the whole paste away" _poll 5 no_magenta
key Escape
check "the overlay still answers and closes" wait_no_window snipora 5 640 480
check "the process stays" app_alive
