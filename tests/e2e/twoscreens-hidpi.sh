#!/usr/bin/env bash
# Two screens side by side (Xorg with the dummy driver), the second at 200 %: a selection on the
# first copies its own pixels at 100 %; a selection across both, and the whole desktop, come out at
# 200 %, the second screen's part its own pixels exactly, the first screen's part enlarged smoothly.
source "$(dirname "$0")/common.sh"
if [ "$(id -u)" -ne 0 ]; then
  hlog "SKIP: Xorg with the dummy driver needs root here"; trap - EXIT; stop_display; exit 77
fi
e2e_begin 640 480 640 480
export QT_SCREEN_SCALE_FACTORS="DUMMY0=1;DUMMY1=2"
# The second screen is 320 x 240 logical at (640, 0): the desktop is 960 x 480 logical. Qt 5 gives
# a window one scale, its screen's, so the overlay (on the first screen) is 960 x 480 device pixels.
spawn snipora "$SNIPORA_BIN"
APP_PID=$SPAWNED_PID
wait_window snipora 15 960 480 >/dev/null || fail "overlay did not appear"
settle
key Escape
wait_no_window snipora 5 960 480 || fail "Esc did not close the overlay"

# enlarged_like OUT X Y W H: OUT is the background's W x H at X,Y enlarged twice, within the small
# differences of two smooth filters.
enlarged_like() {
  convert "$BG" -crop "${4}x${5}+${2}+${3}" +repage -resize 200% -alpha off "PNG24:$HARNESS_RUN/big-$2-$3.png"
  compare_region "$1" "$HARNESS_RUN/big-$2-$3.png" 0 0 $((2 * $4)) $((2 * $5)) $((4 * $4 * $5 / 10)) 12 >/dev/null
}
part() { convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"; }

clipboard_clear
key alt+x
wait_window snipora 10 960 480 >/dev/null || fail "Alt+X did not open the overlay"
settle
drag 100 100 299 199 10
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/first.png") || fail "nothing copied"
check "a selection on the 100 % screen copies at 100 %" test "$size" = 200x100
check "and holds that screen's pixels exactly" compare_region "$HARNESS_RUN/first.png" "$BG" 100 100 200 100 0

# Logical (600, 100) to (700, 150): 40 columns on the first screen, 61 on the second.
clipboard_clear
key alt+x
wait_window snipora 10 960 480 >/dev/null || fail "Alt+X did not open the overlay"
settle
drag 600 100 700 150 10
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/across.png") || fail "nothing copied"
check "a selection across both screens copies at 200 %" test "$size" = 202x102
part "$HARNESS_RUN/across.png" 80 0 122 102 "$HARNESS_RUN/across-second.png"
check "its second-screen part is that screen's pixels exactly" \
  compare_region "$HARNESS_RUN/across-second.png" "$BG" 640 200 122 102 0
part "$HARNESS_RUN/across.png" 0 0 80 102 "$HARNESS_RUN/across-first.png"
check "its first-screen part is that screen enlarged" enlarged_like "$HARNESS_RUN/across-first.png" 600 100 40 51

# The whole desktop through the command line: 1920 x 960, the corner no screen covers black.
timeout 60 "$SNIPORA_BIN" full --path "$HARNESS_RUN/full.png" >/dev/null || fail "full failed"
check "the whole desktop comes out at 200 %" test "$(identify -format '%wx%h' "$HARNESS_RUN/full.png")" = 1920x960
part "$HARNESS_RUN/full.png" 1280 0 640 480 "$HARNESS_RUN/full-second.png"
check "the second screen is its own pixels" compare_region "$HARNESS_RUN/full-second.png" "$BG" 640 0 640 480 0
part "$HARNESS_RUN/full.png" 0 0 1280 960 "$HARNESS_RUN/full-first.png"
check "the first screen is enlarged" enlarged_like "$HARNESS_RUN/full-first.png" 0 0 640 480
check "the uncovered corner is black" test "$(pixel "$HARNESS_RUN/full.png" 1600 800)" = 0,0,0
