#!/usr/bin/env bash
# Ctrl+D leaves the selection on the desktop as a pinned window exactly where it was; the pin's
# menu item "复制图片" puts the pin's picture on the clipboard (its own pixels, no outline) and
# the pin stays.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

SEL_X=100 SEL_Y=120 SEL_W=200 SEL_H=100

# pin_window: print the id of the visible snipora window of the selection's size.
pin_window() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    if (( WIDTH == SEL_W && HEIGHT == SEL_H )); then echo "$id"; return 0; fi
  done
  return 1
}
pin_at_selection() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$PIN")"
  (( X == SEL_X && Y == SEL_Y && WIDTH == SEL_W && HEIGHT == SEL_H )) ||
    { hlog "pin at ${WIDTH}x${HEIGHT}+${X}+${Y}"; return 1; }
}
no_pin() { ! pin_window >/dev/null; }
# Gone for good: a single look can miss a window while the X server is busy.
pin_gone() { no_pin && settle && no_pin; }

start_app
# the selection's right and bottom edges are the release position, inclusive
drag "$SEL_X" "$SEL_Y" $((SEL_X + SEL_W - 1)) $((SEL_Y + SEL_H - 1))
settle
key ctrl+d
check "the overlay goes away" wait_no_window snipora 5 640 480
_poll 5 pin_window >/dev/null || fail "no pinned window of ${SEL_W}x${SEL_H}"
PIN=$(pin_window)
check "the pin lies exactly where the selection was" pin_at_selection

screenshot "$HARNESS_RUN/pinned.png"
convert "$HARNESS_RUN/pinned.png" -crop "$((SEL_W - 2))x$((SEL_H - 2))+$((SEL_X + 1))+$((SEL_Y + 1))" +repage \
  "$HARNESS_RUN/pinned-inside.png"
check "the pin shows the selected desktop, undimmed" \
  compare_region "$HARNESS_RUN/pinned-inside.png" "$BG" $((SEL_X + 1)) $((SEL_Y + 1)) $((SEL_W - 2)) $((SEL_H - 2)) 0

# copy from the pin's own menu: second item
clipboard_clear || fail "clipboard cleared"
click $((SEL_X + 50)) $((SEL_Y + 50)) 3
settle
key Down Down Return
clipboard_png "$HARNESS_RUN/copied.png" 5 >"$HARNESS_RUN/copied-size.txt" || fail "no image on the clipboard"
check "the copy has the pin's size" grep -qx "${SEL_W}x${SEL_H}" "$HARNESS_RUN/copied-size.txt"
check "the copy is the pinned picture, border included, without the outline" \
  compare_region "$HARNESS_RUN/copied.png" "$BG" "$SEL_X" "$SEL_Y" "$SEL_W" "$SEL_H" 0
# the confirmation closes itself after half a second; the pin outlives it
check "the pin stays after the copy" not _poll 2 pin_gone
check "the process stays resident" app_alive
