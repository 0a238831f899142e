#!/usr/bin/env bash
# A screen at 200 %: the frozen desktop holds one pixel per logical pixel, so a full-screen copy
# is the screen reduced to half its physical size, and the overlay still covers the whole screen.
source "$(dirname "$0")/common.sh"
e2e_begin 1280 800
export QT_SCREEN_SCALE_FACTORS=2
start_app
key Escape
wait_no_window snipora 5 1280 800 || fail "Esc did not close the overlay"

clipboard_clear
key alt+a
wait_window snipora 10 1280 800 >/dev/null || fail "Alt+A did not cover the whole screen"
sleep 0.3
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "nothing copied"
check "the copy has the screen's logical size" test "$size" = 640x400
convert "$BG" -resize 640x400 -alpha off "PNG24:$HARNESS_RUN/half.png"
# Smooth reduction rounds a little differently from ImageMagick's filter: allow small deviations.
check "the copy is the screen reduced to half" compare_region "$HARNESS_RUN/clip.png" "$HARNESS_RUN/half.png" 0 0 640 400 2000 12
