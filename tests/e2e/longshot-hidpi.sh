#!/usr/bin/env bash
# Long screenshot at 200 %: a region of 180 x 150 logical pixels over a scrolling window, scrolled
# by four notches of 100 screen pixels, comes out in the screen's own pixels (360 wide, 300 + 400
# high), equal to the page row for row.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/scrollview" ] || fail "build the scrollview target first (looked in $FIXTURES)"
PAGE="$HARNESS_RUN/page.png"
# The page window itself runs unscaled, so the page's pixels are the screen's.
spawn scrollview "$FIXTURES/scrollview" "$PAGE" 20 20 440 400
wait_window scrollview-fixture 10 400 300 >/dev/null || fail "scroll view did not appear"
_poll 5 grep -q '^viewport' "$HARNESS_RUN/scrollview.log" || fail "scroll view did not report its viewport"
read -r _ VX VY _ _ < <(grep '^viewport' "$HARNESS_RUN/scrollview.log" | tail -n1)
# The selection's top-left on even screen pixels (a whole logical pixel), inside the viewport.
SX=$(((VX + 20) / 2 * 2)) SY=$(((VY + 30) / 2 * 2))
COL=$((SX - VX)) ROW=$((SY - VY))

export QT_SCREEN_SCALE_FACTORS=2
start_app
drag "$SX" "$SY" $((SX + 358)) $((SY + 298)) 10
settle
key alt+s
check "the overlay hides for the recording" wait_no_window snipora 5 800 600
PANEL=$(wait_window snipora 5 100 40) || fail "stop panel did not appear"
read -r PX PY PW PH < <(client_geometry "$PANEL")

scroll_notches $((SX + 150)) $((SY + 150)) 4
click $((PX + PW / 2)) $((PY + PH / 2))
copy_from_preview 10 2
check "the long screenshot has the screen's pixels: 360 x 700" test "$size" = 360x700
check "it equals the page from the selection's offset" \
  compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" 360 700 0 >/dev/null
