#!/usr/bin/env bash
# Long screenshot: select a region over a scrolling window, start with Alt+S, scroll four wheel
# notches (100 px each) while frames are taken, stop with the panel's button and copy from the
# preview: the clipboard holds the scrolled-over part of the page, stitched row for row.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/scrollview" ] || fail "build the scrollview target first (looked in $FIXTURES)"
PAGE="$HARNESS_RUN/page.png"
NOTCHES=4 STEP=100

record_scroll_page

scroll_notches $(((SX + SR) / 2)) $(((SY + SB) / 2)) "$NOTCHES"
screenshot "$HARNESS_RUN/recording.png"
check "the window below scrolled by $((NOTCHES * STEP)) px" \
  screen_shows_page "$HARNESS_RUN/recording.png" $((ROW + NOTCHES * STEP))

check "the panel lies on the screen" test "$PX" -ge 0 -a $((PX + PW)) -le "$HARNESS_SCREEN_W"
# Label, stop button, automatic-scrolling button from top to bottom: the stop button is in the middle.
click $((PX + PW / 2)) $((PY + PH / 2))
copy_from_preview 10
check "stitched image is $NOTCHES x $STEP rows taller than the selection" test "$size" = "${SW}x$((SH + NOTCHES * STEP))"
check "stitched image equals the page from the selection's offset" \
  compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" "$SW" $((SH + NOTCHES * STEP)) 0 >/dev/null
check "the launcher is shown again" wait_window snipora 3 56 56 >/dev/null
check "the overlay stays closed" wait_no_window snipora 1 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
check "process stays resident" app_alive
