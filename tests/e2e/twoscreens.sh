#!/usr/bin/env bash
# Two screens side by side of different sizes (Xorg with the dummy driver): the overlay covers
# both, shows each screen's frozen picture at its place, leaves the uncovered corner black, and a
# full-screen capture copies the whole desktop.
source "$(dirname "$0")/common.sh"
# Two real RandR outputs need Xorg with the dummy driver, which Debian lets only root (or a
# console user) start; elsewhere the test is reported as skipped, not passed.
if [ "$(id -u)" -ne 0 ]; then
  hlog "SKIP: Xorg with the dummy driver needs root here"; trap - EXIT; stop_display; exit 77
fi
e2e_begin 640 480 480 360
check "root spans both screens" test "${HARNESS_SCREEN_W}x${HARNESS_SCREEN_H}" = 1120x480

start_app
# Park the loupe, which follows the pointer, in the lower right of the second screen.
pointer_to 1100 340; xdotool mousemove_relative 1 1; settle
screenshot "$HARNESS_RUN/overlay.png"
dimmed "$BG" "$HARNESS_RUN/expected.png"
check "first screen frozen and dimmed" compare_region "$HARNESS_RUN/overlay.png" "$HARNESS_RUN/expected.png" 0 0 640 480 0 1
convert "$HARNESS_RUN/overlay.png" -crop 480x180+640+0 +repage "$HARNESS_RUN/second.png"
check "second screen frozen and dimmed at its place" compare_region "$HARNESS_RUN/second.png" "$HARNESS_RUN/expected.png" 640 0 480 180 0 1
check "the corner no screen covers is black" test "$(pixel "$HARNESS_RUN/overlay.png" 900 420)" = 0,0,0
key Escape
wait_no_window snipora 5 1120 480 || fail "Esc did not close the overlay"

# Full-screen capture: the whole desktop is selected; Ctrl+C copies it, black corner included.
clipboard_clear
key alt+a
wait_window snipora 10 1120 480 >/dev/null || fail "Alt+A did not open the overlay"
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "nothing copied"
check "the copy is the whole desktop" test "$size" = 1120x480
check "the copy holds the first screen" compare_region "$HARNESS_RUN/clip.png" "$BG" 0 0 640 400 0
convert "$HARNESS_RUN/clip.png" -crop 480x300+640+0 +repage "$HARNESS_RUN/clip-second.png"
check "the copy holds the second screen" compare_region "$HARNESS_RUN/clip-second.png" "$BG" 640 0 480 300 0
check "the copy is black where no screen is" test "$(pixel "$HARNESS_RUN/clip.png" 900 420)" = 0,0,0
