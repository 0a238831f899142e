#!/usr/bin/env bash
# Long screenshot by automatic scrolling: select a region over a scrolling window, start with Alt+S,
# press "自动滚动", stop it with Esc, start it again and let it run to the page's end; the preview
# opens by itself and the copied image is the page from the selection's row to the end, row for row.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/scrollview" ] || fail "build the scrollview target first (looked in $FIXTURES)"
PAGE="$HARNESS_RUN/page.png"
# Long enough that the scrolling cannot reach the end while a loaded machine is still taking the
# screenshots that see it move, before Esc.
SCROLL_PAGE_HEIGHT=12000

record_scroll_page

# Automatic scrolling: its button is the panel's lowest. Esc stops it, the button starts it again,
# and it runs to the page's end, where the recording stops by itself and the preview opens.
pointer_to $((PX + PW / 2)) $((PY + PH * 5 / 6))
click $((PX + PW / 2)) $((PY + PH * 5 / 6))
moved() { screenshot "$HARNESS_RUN/moving.png" && ! screen_shows_page "$HARNESS_RUN/moving.png" "$ROW"; }
check "automatic scrolling moves the page" _poll 10 moved
key Escape
sleep 1.2
screenshot "$HARNESS_RUN/esc1.png"
sleep 1.2
screenshot "$HARNESS_RUN/esc2.png"
check "Esc stops the automatic scrolling" crop_cmp "$HARNESS_RUN/esc2.png" "$SX" "$SY" "$SW" "$SH" "$HARNESS_RUN/esc1.png"
check "the recording goes on after Esc" xwininfo -id "$PANEL"
click $((PX + PW / 2)) $((PY + PH * 5 / 6))
copy_from_preview 60
PAGE_H=$(identify -format %h "$PAGE")
FULL=$((PAGE_H - VH + SH))
check "stitched image reaches the page's end" test "$size" = "${SW}x${FULL}"
check "stitched image equals the page from the selection's offset to its end" \
  compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" "$SW" "$FULL" 0 >/dev/null
check "the launcher is shown again" wait_window snipora 3 56 56 >/dev/null
check "the overlay stays closed" wait_no_window snipora 1 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
check "process stays resident" app_alive
