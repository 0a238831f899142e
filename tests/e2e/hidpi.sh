#!/usr/bin/env bash
# A screen at 200 %: the frozen desktop keeps the screen's own pixels. A full-screen copy is the
# screen exactly; a selection of 100 x 50 logical pixels copies as 200 x 100 screen pixels; a pen
# stroke of width 4 is twice as wide in screen pixels as its logical ink. With "按逻辑尺寸输出"
# the copy has the logical size again.
source "$(dirname "$0")/common.sh"
e2e_begin 1280 800
export QT_SCREEN_SCALE_FACTORS=2
start_app
key Escape
wait_no_window snipora 5 1280 800 || fail "Esc did not close the overlay"

clipboard_clear
key alt+a
wait_window snipora 10 1280 800 >/dev/null || fail "Alt+A did not cover the whole screen"
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/full.png") || fail "nothing copied"
check "the full-screen copy has the screen's pixel size" test "$size" = 1280x800
check "the full-screen copy is the screen's pixels exactly" compare_region "$HARNESS_RUN/full.png" "$BG" 0 0 1280 800 0

# Logical (100, 80) to (199, 129): screen pixels (200, 160) to (399, 259).
clipboard_clear
key alt+x
wait_window snipora 10 1280 800 >/dev/null || fail "Alt+X did not open the overlay"
settle
drag 200 160 398 258 10
settle
check "the selection shows the frozen screen sharp" \
  shot_until "$HARNESS_RUN/selected.png" crop_cmp "$HARNESS_RUN/selected.png" 204 164 190 90 "$BG"
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/region.png") || fail "nothing copied"
check "a 100 x 50 selection copies as 200 x 100" test "$size" = 200x100
check "the region copy is the screen's pixels exactly" compare_region "$HARNESS_RUN/region.png" "$BG" 200 160 200 100 0

# red_run IMAGE X Y0 Y1: the number of pen-red pixels in column X between rows Y0 and Y1.
red_run() {
  convert "$1" -crop "1x$(($4 - $3 + 1))+$2+$3" +repage -depth 8 txt:- |
    awk -F'[(),]+' '/^[0-9]/ { if ($3 >= 200 && $4 <= 60 && $5 <= 60) n++ } END { print n + 0 }'
}
# ink_width IMAGE X Y0 Y1: how many pixels of red column X holds between rows Y0 and Y1 over the
# background, counting an antialiased pixel by its share.
ink_width() {
  paste <(convert "$1" -crop "1x$(($4 - $3 + 1))+$2+$3" +repage -depth 8 txt:- | awk -F'[(),]+' '/^[0-9]/ { print $3 }') \
        <(convert "$BG" -crop "1x$(($4 - $3 + 1))+$2+$3" +repage -depth 8 txt:- | awk -F'[(),]+' '/^[0-9]/ { print $3 }') |
    awk '{ if ($2 < 255) s += ($1 - $2) / (255 - $2) } END { printf "%.2f", s }'
}

# Full screen with the pen ready (width 4): a straight stroke (Shift keeps it straight and even).
# The pen's ink for width W is 0.7 x (W + 1) logical pixels: 3.5 at width 4, so 7 screen pixels.
clipboard_clear
key alt+a
wait_window snipora 10 1280 800 >/dev/null || fail "Alt+A did not open the overlay"
settle
xdotool keydown shift
drag 300 600 900 600 10
xdotool keyup shift
settle
key ctrl+c
clipboard_png "$HARNESS_RUN/stroke.png" >/dev/null || fail "nothing copied"
ink=$(ink_width "$HARNESS_RUN/stroke.png" 600 580 620)
hlog "stroke: $ink pixels of ink across, $(red_run "$HARNESS_RUN/stroke.png" 600 580 620) fully red"
check "a width-4 pen stroke is twice its logical ink wide" awk -v w="$ink" 'BEGIN { exit !(w >= 6.8 && w <= 7.2) }'
check "the picture away from the stroke is the screen" compare_region "$HARNESS_RUN/stroke.png" "$BG" 0 0 1280 560 0

# The setting gives the logical size back.
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null
write_settings "logicalSizeOutput=true"
clipboard_clear
start_app
key Escape
wait_no_window snipora 5 1280 800 || fail "Esc did not close the overlay"
key alt+a
wait_window snipora 10 1280 800 >/dev/null || fail "Alt+A did not open the overlay"
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/logical.png") || fail "nothing copied"
check "with logical-size output the copy has the screen's logical size" test "$size" = 640x400
convert "$BG" -resize 640x400 -alpha off "PNG24:$HARNESS_RUN/half.png"
# Smooth reduction rounds a little differently from ImageMagick's filter: allow small deviations.
check "the logical copy is the screen reduced to half" compare_region "$HARNESS_RUN/logical.png" "$HARNESS_RUN/half.png" 0 0 640 400 2000 12
