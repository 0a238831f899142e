#!/usr/bin/env bash
# A long screenshot taken while the magnifier's lens is open, the pointer and so the lens over the
# region: the lens, which this system shows in screen grabs, stays out of every frame, the stitched
# page is exact, and the lens is back once the recording ends.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/scrollview" ] || fail "build the scrollview target first (looked in $FIXTURES)"
PAGE="$HARNESS_RUN/page.png"
NOTCHES=3 STEP=100

open_lens_then_capture() {
  key Escape
  check "Esc hides the first overlay" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
  pointer_to $((SX + 100)) $((SY + 100))
  key alt+m
  lens_window >/dev/null || fail "Alt+M shows no lens"
  key alt+x
  check "Alt+X opens the overlay" wait_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null
}
BEFORE_LONG_SELECTION=open_lens_then_capture
record_scroll_page

scroll_notches $(((SX + SR) / 2)) $(((SY + SB) / 2)) "$NOTCHES"
click $((PX + PW / 2)) $((PY + PH / 2))
copy_from_preview 10
check "stitched image is $NOTCHES x $STEP rows taller than the selection" test "$size" = "${SW}x$((SH + NOTCHES * STEP))"
check "stitched image equals the page, with no lens in it" \
  compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" "$SW" $((SH + NOTCHES * STEP)) 0 >/dev/null
check "the lens is back" lens_window >/dev/null
xdotool click 3
check "a right click closes the lens" wait_no_window snipora 5 300 300
check "process stays resident" app_alive
