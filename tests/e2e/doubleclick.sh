#!/usr/bin/env bash
# Quick second clicks on the overlay: two rectangles drawn by two quick clicks and a press on a
# selected item within the double-click time that drags it keep the capture; a double click on
# the bare selection with the select tool copies and closes, with every annotation in the copy.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

SX=100 SY=80 SR=600 SB=400
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }

start_app
drag "$SX" "$SY" "$SR" "$SB" 10
shot_until "$HARNESS_RUN/toolbar.png" toolbar_shown "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)) ||
  fail "toolbar did not appear"
read -r left _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)))
left=$((left - 1)) by=$((SB + 10 + 2 + 16))

# Step labels, filled red circles: a double click places two (1 and 2, one over the other), the
# next click a third.
click "$(button_x "$left" 6)" "$by"
pointer_to 200 200
xdotool click --repeat 2 --delay 60 1
click 300 200
shot_until "$HARNESS_RUN/steps.png" is_red "$HARNESS_RUN/steps.png" 300 190 || fail "no step label at 300,200"
check "a double click with the step tool keeps the capture" wait_window snipora 0 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
# The third label's white digit, read by tesseract: "3".
convert "$HARNESS_RUN/steps.png" -crop 20x20+290+190 +repage -fx '(r > 0.85 && g > 0.85 && b > 0.85) ? 0 : 1' \
  -colorspace gray -filter point -resize 400% -bordercolor white -border 20 "$HARNESS_RUN/third.png"
check "the third label is 3" test "$(tesseract "$HARNESS_RUN/third.png" - --psm 10 2>/dev/null | tr -dc 0-9)" = 3

# The select tool: pick the label at 300,200, then press it again at once and drag it away.
click "$(button_x "$left" 0)" "$by"
click 300 200
xdotool mousedown 1
for x in 320 340 360 380 400; do xdotool mousemove "$x" 300; done
_poll 2 _pointer_at 400 300
xdotool mouseup 1
shot_until "$HARNESS_RUN/moved.png" is_red "$HARNESS_RUN/moved.png" 400 290 || fail "the label did not follow the drag"
check "the label left its place" not is_red "$HARNESS_RUN/moved.png" 300 190

# A double click on the bare selection: the copy, with both labels where they are now.
clipboard_clear
pointer_to 500 350
xdotool click --repeat 2 --delay 60 1
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "no copy from the double click"
check "the copy is the selection ($size)" test "$size" = "$((SR - SX + 1))x$((SB - SY + 1))"
check "the first label is in the copy" is_red "$HARNESS_RUN/clip.png" $((200 - SX)) $((190 - SY))
check "the moved label is in the copy" is_red "$HARNESS_RUN/clip.png" $((400 - SX)) $((290 - SY))
check "the capture closed" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
