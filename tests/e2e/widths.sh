#!/usr/bin/env bash
# A stored width far outside what the toolbar offers (defaultWidth=1000000000px) is used as the
# largest offered width: a rectangle drawn with it is an outline, its inside stays the background.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

SX=100 SY=80 SR=500 SB=380
RX1=250 RY1=150 RX2=450 RY2=330
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }

write_settings "defaultWidth=1000000000px"
start_app
drag "$SX" "$SY" "$SR" "$SB" 10
settle
screenshot "$HARNESS_RUN/toolbar.png"
read -r left _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)))
[ -n "$left" ] || fail "toolbar not found"
left=$((left - 1))
click "$(button_x "$left" 2)" $((SB + 10 + 2 + 16)) # rectangle
settle
drag "$RX1" "$RY1" "$RX2" "$RY2" 10
settle
screenshot "$HARNESS_RUN/drawn.png"
clipboard_clear
key ctrl+c
clipboard_png "$HARNESS_RUN/clip.png" >/dev/null || fail "no image on the clipboard"
CLIP="$HARNESS_RUN/clip.png"
check "left edge red" is_red "$CLIP" $((RX1 - SX)) $(((RY1 + RY2) / 2 - SY))
# 15 px wide: 8 px either side of the edge at most; 12 px in, the background shows.
crop="$HARNESS_RUN/inside.png"
convert "$CLIP" -crop "$((RX2 - RX1 - 24))x$((RY2 - RY1 - 24))+$((RX1 - SX + 12))+$((RY1 - SY + 12))" +repage "$crop"
check "the inside of the rectangle is the background" \
  compare_region "$crop" "$BG" $((RX1 + 12)) $((RY1 + 12)) $((RX2 - RX1 - 24)) $((RY2 - RY1 - 24)) 0
