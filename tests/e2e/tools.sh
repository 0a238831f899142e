#!/usr/bin/env bash
# Select a region, draw an arrow and a red rectangle with the toolbar's tools, copy with Ctrl+C:
# the clipboard image shows both in red and the untouched background everywhere else.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

# The selection and the shapes, in screen coordinates.
SX=100 SY=80 SR=500 SB=380
RX1=300 RY1=150 RX2=450 RY2=300
AX1=150 AY1=320 AX2=250 AY2=220

# button_x LEFT INDEX: centre of the INDEX-th control: 2 px margin, then buttons of 28 px
# minimum content plus 2 px padding on each side, 3 px apart.
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }

# compare_region_at CLIP X Y W H: the W x H part of CLIP at X,Y equals the background under it.
compare_region_at() {
  local crop="$HARNESS_RUN/crop-$2-$3.png"
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$crop" || return 1
  compare_region "$crop" "$BG" $((SX + $2)) $((SY + $3)) "$4" "$5" 0 >/dev/null
}

start_app
drag "$SX" "$SY" "$SR" "$SB" 10
shot_until "$HARNESS_RUN/toolbar.png" toolbar_shown "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16))
# The bar sits 10 px below the selection, right-aligned, light grey inside a grey border.
read -r left _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)))
check "toolbar shown below the selection" test -n "$left"
# The grey border is the pixel before the first light one.
left=$((left - 1))
by=$((SB + 10 + 2 + 16))
hlog "toolbar left edge at x=$left"

click "$(button_x "$left" 5)" "$by"   # arrow
settle
drag "$AX1" "$AY1" "$AX2" "$AY2" 10
settle
click "$(button_x "$left" 2)" "$by"   # rectangle
settle
drag "$RX1" "$RY1" "$RX2" "$RY2" 10
settle
screenshot "$HARNESS_RUN/drawn.png"

clipboard_clear
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "no image on the clipboard"
check "clipboard holds the selection ($size)" test "$size" = "$((SR - SX + 1))x$((SB - SY + 1))"

CLIP="$HARNESS_RUN/clip.png"
# Rectangle edges, midway along each side.
mx=$(((RX1 + RX2) / 2 - SX)) my=$(((RY1 + RY2) / 2 - SY))
check "left edge red" is_red "$CLIP" $((RX1 - SX)) "$my"
check "right edge red" is_red "$CLIP" $((RX2 - SX)) "$my"
check "top edge red" is_red "$CLIP" "$mx" $((RY1 - SY))
check "bottom edge red" is_red "$CLIP" "$mx" $((RY2 - SY))
# Inside the arrow head, 20 px back from the tip along the shaft.
check "arrow head red" is_red "$CLIP" $((AX2 - 14 - SX)) $((AY2 + 14 - SY))
# Background untouched: the rectangle's inside and a strip clear of both shapes.
check "inside of the rectangle is the background" \
  compare_region_at "$HARNESS_RUN/clip.png" $((RX1 + 10 - SX)) $((RY1 + 10 - SY)) $((RX2 - RX1 - 20)) $((RY2 - RY1 - 20))
check "right strip is the background" compare_region_at "$HARNESS_RUN/clip.png" $((RX2 + 10 - SX)) 5 30 290
check "top strip is the background" compare_region_at "$HARNESS_RUN/clip.png" 5 5 390 50
