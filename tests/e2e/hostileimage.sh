#!/usr/bin/env bash
# Hostile images pasted into the overlay: a small PNG claiming 16385 x 16385 pixels, named by a
# pasted file address and offered as clipboard image bytes, is refused from its header with one
# warning each and no memory growth; an ordinary picture still pastes.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

FIX="$here/../fixtures"
cp "$FIX/bomb-16385x16385.png" "$HARNESS_RUN/bomb.png"
convert -size 60x40 xc:'#ff00ff' "PNG24:$HARNESS_RUN/magenta.png"

error_boxes() { xdotool search --onlyvisible --name '^错误$' 2>/dev/null | wc -l; }
one_error_box() { [ "$(error_boxes)" -eq 1 ]; }
no_error_box() { [ "$(error_boxes)" -eq 0 ]; }
# peak_rss_mb: the most memory the app has held, in MB.
peak_rss_mb() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$APP_PID/status"; }
# offer_clipboard TYPE FILE: another program (xclip, PID recorded) owns the clipboard with FILE as TYPE.
offer_clipboard() {
  spawn "clip-$RANDOM" xclip -selection clipboard -t "$1" -i -quiet "$2"
  _poll 5 _clipboard_has "$1"
}
magenta_pixels() {
  convert "$1" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' -colorspace gray \
    -format '%[fx:int(mean*w*h)]' info:
}
has_magenta() { screenshot "$HARNESS_RUN/after-good.png" && (( $(magenta_pixels "$HARNESS_RUN/after-good.png") > 1000 )); }

start_app
drag 100 100 500 400
settle
base=$(peak_rss_mb)
hlog "peak memory before pasting: ${base} MB"

# 1: the file address of a bomb as clipboard text
printf 'file://%s\n' "$HARNESS_RUN/bomb.png" >"$HARNESS_RUN/clip-url.txt"
offer_clipboard UTF8_STRING "$HARNESS_RUN/clip-url.txt" || fail "file address on the clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
check "a warning for the bomb file" _poll 10 one_error_box
settle
check "only one warning" one_error_box
key Return
check "the warning closes" _poll 5 no_error_box

# 2: the bomb's bytes as a clipboard image from another program
offer_clipboard image/png "$HARNESS_RUN/bomb.png" || fail "image bytes on the clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
check "a warning for the pasted bomb bytes" _poll 10 one_error_box
settle
check "only one warning" one_error_box
key Return
check "the warning closes" _poll 5 no_error_box

peak=$(peak_rss_mb)
hlog "peak memory after both pastes: ${peak} MB"
# Decoding either would take 1 GB as a 32-bit picture.
check "no memory blow-up" test $((peak - base)) -lt 150
check "the app is alive" app_alive
check "the overlay is still up" wait_window snipora 2 640 480 >/dev/null

# 3: an ordinary picture still pastes (from another program's clipboard)
offer_clipboard image/png "$HARNESS_RUN/magenta.png" || fail "ordinary image on the clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
check "the ordinary picture is on the canvas" _poll 10 has_magenta
check "no warning for it" no_error_box
