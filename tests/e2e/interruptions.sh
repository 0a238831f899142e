#!/usr/bin/env bash
# Gestures interrupted as a user does it, on the real overlay under openbox: the loupe and C
# before the first mouse move, a second text editor, Esc and a new capture in the middle of a
# drag, Alt+drag with the pen, the Select tool's handles, the loupe in the bottom-right corner,
# the capture hotkey while the save dialog is open, the save dialog's own question, and Ctrl+Z
# while a polygon is unfinished.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

# A pure red square on the known background, for the colour picker.
RED="$HARNESS_RUN/red.png"
convert "$BG" -fill '#FF0000' -draw 'rectangle 500,380 539,419' -alpha off "PNG24:$RED" || fail "red square"
set_background "$RED" || fail "background with the red square"
BG=$RED

# button_x LEFT INDEX: centre of the INDEX-th toolbar control (as in tools.sh).
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }
# select_region X1 Y1 X2 Y2: drag a region and find its toolbar: sets BAR_LEFT and BAR_Y.
select_region() {
  drag "$1" "$2" "$3" "$4" 10
  local shot="$HARNESS_RUN/bar-$RANDOM.png" left
  _poll 5 _bar_shown "$shot" $(($4 + 10 + 16)) || return 1
  read -r left _ < <(toolbar_row "$shot" $(($4 + 10 + 16)))
  BAR_LEFT=$((left - 1)) BAR_Y=$(($4 + 10 + 2 + 16))
}
_bar_shown() { screenshot "$1" && [ -n "$(toolbar_row "$1" "$2")" ]; }
# red_count IMAGE X Y W H: how many pen-red pixels the W x H part of IMAGE at X,Y holds.
red_count() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- |
    awk -F'[()]' '/^[0-9]/ { split($2, c, ","); if (c[1] >= 200 && c[2] <= 60 && c[3] <= 60) n++ } END { print n + 0 }'
}
# light_percent IMAGE X Y W H: the share, in whole percent, of near-white pixels in that part.
light_percent() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- |
    awk -F'[()]' '/^[0-9]/ { split($2, c, ","); t++; if (c[1] >= 225 && c[2] >= 225 && c[3] >= 225) n++ } END { print int(100 * n / t) }'
}
is_white() { [ "$(pixel "$1" "$2" "$3")" = "255,255,255" ]; }
is_cyan() { [ "$(pixel "$1" "$2" "$3")" = "0,255,255" ]; }
fresh_capture() { # KEY: start a capture with a hotkey and wait for the overlay's focus
  key "$1"
  OVERLAY=$(wait_window snipora 10 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H") || return 1
  wait_focus "$OVERLAY" 5
}

# 1. The pointer rests on the red square when the first capture opens: without any mouse move
# the loupe is beside it and C copies its colour.
pointer_to 520 400
start_app
wait_focus "$OVERLAY" 5 || focus_window "$OVERLAY"
check "the loupe opens at the pointer" shot_until "$HARNESS_RUN/loupe.png" is_white "$HARNESS_RUN/loupe.png" 535 455
clipboard_clear
key c
check "C before any mouse move copies the colour under the pointer" _poll 5 clipboard_is "#FF0000"
check "C ends the capture" wait_no_window snipora 5 800 600

# 2. In the bottom-right corner the loupe and its colour panel stay on the screen.
fresh_capture alt+x || fail "region capture by hotkey"
pointer_to 798 598
xdotool mousemove 799 599
check "the loupe's top edge is moved up" shot_until "$HARNESS_RUN/corner.png" is_white "$HARNESS_RUN/corner.png" 700 445
key Escape
wait_no_window snipora 5 800 600 || fail "Esc"

# 3. Text tool: a click elsewhere commits "first" and opens an editor that takes "second";
# no letter reaches the overlay's shortcuts ("c" would copy a colour code and end the capture).
clipboard_clear
fresh_capture alt+x || fail "region capture"
select_region 100 80 600 450 || fail "toolbar"
click "$(button_x "$BAR_LEFT" 9)" "$BAR_Y"
click 150 120
settle
type_text "first"
click 150 300
settle
type_text "second"
settle
check "the overlay is still open after typing" wait_window snipora 1 800 600
check "no colour code was copied" not clipboard_is "#FF0000"
click "$(button_x "$BAR_LEFT" 0)" "$BAR_Y" # Select commits the second text
settle
check "Select shows the selection's handles at once" \
  shot_until "$HARNESS_RUN/handles.png" is_cyan "$HARNESS_RUN/handles.png" 98 78
clipboard_clear
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/text.png") || fail "no image on the clipboard"
check "the copy is the selection" test "$size" = 501x371
check "the first text is in the copy" test "$(red_count "$HARNESS_RUN/text.png" 50 40 200 60)" -gt 40
check "the second text is in the copy" test "$(red_count "$HARNESS_RUN/text.png" 50 220 200 60)" -gt 40

# 4. Press inside the selection, move, Esc, release; then a full-screen capture and a pen
# stroke: the stroke is drawn and the copy is the whole screen.
fresh_capture alt+x || fail "region capture"
select_region 100 80 400 300 || fail "toolbar"
pointer_to 250 200
xdotool mousedown 1
xdotool mousemove 280 230
xdotool mousemove 300 250
settle
key Escape
xdotool mouseup 1
wait_no_window snipora 5 800 600 || fail "Esc during the drag"
fresh_capture alt+a || fail "full-screen capture"
drag 450 500 650 500 10
settle
clipboard_clear
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/after-esc.png") || fail "no image after Esc"
check "after Esc mid-drag the next copy is the whole screen" test "$size" = 800x600
check "the pen stroke is drawn" test "$(red_count "$HARNESS_RUN/after-esc.png" 460 495 180 10)" -gt 200

# 5. A new full-screen capture while a pen stroke is held: the old stroke ends with the old
# capture and is neither shown nor copied; a new stroke is.
fresh_capture alt+a || fail "full-screen capture"
pointer_to 100 60
xdotool mousedown 1
for x in 130 160 190 220; do xdotool mousemove "$x" 60; sleep 0.03; done
key alt+a
settle
xdotool mousemove 250 90
xdotool mouseup 1
drag 450 500 650 500 10
settle
clipboard_clear
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/restart.png") || fail "no image after the restart"
check "the copy is the whole screen" test "$size" = 800x600
check "the old stroke is not in the copy" test "$(red_count "$HARNESS_RUN/restart.png" 90 50 170 50)" -eq 0
check "the new stroke is" test "$(red_count "$HARNESS_RUN/restart.png" 460 495 180 10)" -gt 200

# 6. Alt+drag with the pen draws a dashed line; the window manager does not move the overlay.
fresh_capture alt+a || fail "full-screen capture"
pointer_to 200 300
xdotool keydown alt
settle
xdotool mousedown 1
for x in 260 320 380 440 500 560 600; do xdotool mousemove "$x" 300; sleep 0.03; done
settle
xdotool mouseup 1
xdotool keyup alt
settle
screenshot "$HARNESS_RUN/alt-drag.png"
read -r ox oy _ _ < <(client_geometry "$OVERLAY")
check "the overlay stays at 0,0 ($ox,$oy)" test "$ox,$oy" = "0,0"
check "the frozen desktop is not shifted" crop_cmp "$HARNESS_RUN/alt-drag.png" 0 0 800 200 "$BG"
dashes=$(red_count "$HARNESS_RUN/alt-drag.png" 210 298 380 5)
check "a dashed red line is drawn ($dashes)" test "$dashes" -gt 200 -a "$dashes" -lt 1450
check "the overlay still has the keyboard" wait_focus "$OVERLAY" 2
key Escape
check "Esc ends it" wait_no_window snipora 5 800 600
check "the process stays" app_alive

# 7. The capture hotkey while the save dialog is open: the dialog stays in front, Esc closes it, and
# the overlay still holds the selection and the keyboard: Ctrl+C copies what was selected.
key alt+x
check "Alt+X opens the overlay" wait_window snipora 5 800 600 >/dev/null
drag 100 80 400 300 10
settle
key ctrl+s
SAVE=$(wait_window '保存图片' 10) || fail "no save dialog"
settle "$SAVE"
key alt+x
settle
check "the save dialog is still open" wait_window '保存图片' 2 >/dev/null
focus_window "$SAVE" || true
key Escape
check "Esc closes the save dialog" wait_no_window '保存图片' 5
check "the overlay is still open" wait_window snipora 2 800 600 >/dev/null
check "the overlay has the keyboard again" wait_focus "$OVERLAY" 3
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/after-dialog.png") || fail "no copy after the dialog"
check "the copy is the selection made before the dialog ($size)" test "$size" = 301x221
check "it holds the desktop's pixels" compare_region "$HARNESS_RUN/after-dialog.png" "$BG" 100 80 301 221

# 8. Ctrl+Z while a polygon is unfinished and nothing was drawn before: the polygon is given up,
# and its lines leave the screen at once, with the pointer still; the copy holds none of them.
fresh_capture alt+x || fail "capture for the polygon"
select_region 100 80 500 400 || fail "no toolbar for the polygon"
click "$(button_x "$BAR_LEFT" 4)" "$BAR_Y"
for p in "150 150" "400 150" "420 350"; do click $p; settle; done
settle
screenshot "$HARNESS_RUN/polygon.png"
check "the unfinished polygon shows" test "$(red_count "$HARNESS_RUN/polygon.png" 140 140 290 220)" -gt 300
key ctrl+z
settle
screenshot "$HARNESS_RUN/polygon-undone.png"
check "Ctrl+Z takes its lines off the screen" test "$(red_count "$HARNESS_RUN/polygon-undone.png" 140 140 290 220)" -eq 0
key ctrl+c
clipboard_png "$HARNESS_RUN/polygon-copy.png" >/dev/null || fail "no copy after the undo"
check "and the copy holds the desktop as it was" compare_region "$HARNESS_RUN/polygon-copy.png" "$BG" 100 80 401 321

# 9. The save dialog's own question (the name is taken; answered No): the question goes and the
# save dialog stays in front of the overlay, where the overlay had covered it while it still held
# every input. Closed in its turn, it gives the keyboard back to the overlay.
EXISTING="$HARNESS_RUN/taken.png"
convert -size 10x10 xc:white "$EXISTING"
fresh_capture alt+x || fail "capture for the save question"
drag 100 80 400 300 10
settle
key ctrl+s
SAVE=$(wait_window '保存图片' 10) || fail "no save dialog for the question"
settle "$SAVE"
key ctrl+a
xdotool type --delay 20 "$EXISTING"
key Return
settle
key Return # the question's default answer: No
settle
eval "$(xdotool getwindowgeometry --shell "$SAVE")"
screenshot "$HARNESS_RUN/after-question.png"
# Most of the save dialog's area is its own light grey and white, not the dimmed overlay.
light=$(light_percent "$HARNESS_RUN/after-question.png" "$X" "$Y" "$WIDTH" "$HEIGHT")
check "the save dialog stays in front after its question ($light % light)" test "$light" -ge 40
focus_window "$SAVE" || true
key Escape
check "Esc closes the save dialog" wait_no_window '保存图片' 5
check "the overlay has the keyboard again" wait_focus "$OVERLAY" 3
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/after-question-copy.png") || fail "no copy after the question"
check "Ctrl+C then copies the selection ($size)" test "$size" = 301x221
