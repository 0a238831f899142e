#!/usr/bin/env bash
# The sign the other tests wait for instead of a time: in its test mode the program answers a ping
# set on one of its windows once it has handled and drawn everything sent before it, so a screen
# read right after the answer shows the result of the input; outside that mode it answers nothing.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
dimmed "$BG" "$HARNESS_RUN/expected-dim.png"

start_app
check "the overlay answers a ping" settle "$OVERLAY"
check "and has the keyboard by then" _has_focus "$OVERLAY"
screenshot "$HARNESS_RUN/shown.png"
check "its first paint is on the screen by then" \
  compare_region "$HARNESS_RUN/shown.png" "$HARNESS_RUN/expected-dim.png" 0 0 640 60 0 1

# Each round: a drag, the answer, one look (no retry): the new selection must be on the screen.
for sel in "100 80 400 300" "300 200 420 330" "50 150 250 260"; do
  read -r x1 y1 x2 y2 <<<"$sel"
  drag "$x1" "$y1" "$x2" "$y2" 4
  check "the program answers after the drag to $x2,$y2" settle "$OVERLAY"
  screenshot "$HARNESS_RUN/sel-$x2.png"
  check "the selection ending at $x2,$y2 is drawn when it answers" \
    crop_cmp "$HARNESS_RUN/sel-$x2.png" $((x1 + 5)) $((y1 + 5)) $((x2 - x1 - 10)) $((y2 - y1 - 10)) "$BG"
  key Escape
  check "Esc hides the overlay" wait_no_window snipora 5 640 480
  key alt+x
  OVERLAY=$(wait_window snipora 10 640 480) || fail "Alt+X opens no overlay"
  check "the new overlay answers" settle "$OVERLAY"
done

# Without the test mode the program is as users have it: a ping stays unanswered.
_stop_pid "$APP_PID"
unset SNIPORA_TEST_SYNC
spawn snipora "$SNIPORA_BIN"
OVERLAY=$(wait_window snipora 15 640 480) || fail "overlay did not appear"
check "without the test mode nothing answers" not settle "$OVERLAY" 2
