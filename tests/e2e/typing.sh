#!/usr/bin/env bash
# Typing a text on the overlay as a new user would: a toolbar control used mid-word (the width box,
# the colour dialog cancelled) and a letter typed after Undo never end the capture; a text of three
# lines is copied as three lines; Esc first ends the typing, the next Esc leaves the capture.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

SX=100 SY=80 SR=600 SB=400
# button_x LEFT INDEX: centre of the INDEX-th control of the toolbar (2 px margin, 35 px a button);
# up to the width box (index 10).
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }

# after_width_box IMAGE Y N: centre of the N-th button after the white width box on row Y (the
# colour button is the first; a separator of 3 px comes before the second).
after_width_box() {
  local end
  end=$(convert "$1" -crop "${HARNESS_SCREEN_W}x1+0+$2" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/^[0-9]/ && /#FFFFFF/ { max = $1 } END { print max }')
  [ -n "$end" ] || return 1
  echo $((end + 2 + 3 + 16 + ($3 - 1) * 35 + ($3 > 1 ? 6 : 0)))
}

# popups: how many snipora windows are on the screen (a list opened adds one).
popups() { xdotool search --onlyvisible --class snipora 2>/dev/null | wc -l; }
more_windows_than() { (( $(popups) > $1 )); }

# ocr IMAGE: tesseract's reading of IMAGE (black on white after thresholding the red text).
ocr() {
  convert "$1" -fx '(r > 0.7 && g < 0.3 && b < 0.3) ? 0 : 1' -colorspace gray -scale 200% "$HARNESS_RUN/ocr-in.png" &&
    tesseract "$HARNESS_RUN/ocr-in.png" - --psm 6 2>/dev/null
}

# open_selection: a new capture with the selection and its toolbar; sets LEFT and BY.
open_selection() {
  start_app
  drag "$SX" "$SY" "$SR" "$SB" 10
  shot_until "$HARNESS_RUN/toolbar.png" toolbar_shown "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)) ||
    fail "toolbar did not appear"
  read -r LEFT _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)))
  LEFT=$((LEFT - 1)) BY=$((SB + 10 + 2 + 16))
  COLOUR_X=$(after_width_box "$HARNESS_RUN/toolbar.png" "$BY" 1) || fail "no width box"
  UNDO_X=$(after_width_box "$HARNESS_RUN/toolbar.png" "$BY" 2)
}

# editor_shown IMAGE: the text editor's dashed border runs along row 150 from x = 150 (the
# background shows there otherwise).
editor_shown() {
  local crop="$HARNESS_RUN/border-$RANDOM.png"
  convert "$1" -crop 100x1+150+150 +repage "$crop" &&
    (( $(compare_region "$crop" "$BG" 150 150 100 1 100) >= 20 ))
}

# overlay_up: the capture is still on the screen.
overlay_up() { wait_window snipora 0 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null 2>&1; }

# copied_text OUT: Ctrl+C, then tesseract's reading of the copied picture into OUT.
copied_text() {
  clipboard_clear
  key ctrl+c
  clipboard_png "$HARNESS_RUN/$1.png" >/dev/null || fail "no picture copied"
  ocr "$HARNESS_RUN/$1.png" >"$HARNESS_RUN/$1.txt"
  hlog "read: $(tr '\n' '|' <"$HARNESS_RUN/$1.txt")"
}

open_selection
click "$(button_x "$LEFT" 9)" "$BY"       # text
click 150 150
type_text "abc"
# The width box: its list opens, the next width is chosen with the keys, typing goes on.
windows=$(popups)
click "$(button_x "$LEFT" 10)" "$BY"
_poll 3 more_windows_than "$windows" || fail "the width list did not open"
key Down Return
_poll 3 not more_windows_than "$windows" || fail "the width list did not close"
type_text "cat"
check "typing after the width box leaves the capture open" overlay_up
copied_text width
check "the copy holds the whole word" grep -q "abccat" "$HARNESS_RUN/width.txt"
wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" || fail "copy did not end the capture"
_stop_pid "$APP_PID"

open_selection
click "$(button_x "$LEFT" 9)" "$BY"
click 150 150
type_text "abc"
# The colour dialog, cancelled.
click "$COLOUR_X" "$BY"
dialog=$(wait_window '选择颜色' 5) || fail "no colour dialog"
wait_focus "$dialog" 3
key Escape
wait_no_window '选择颜色' 5 || fail "the colour dialog stayed"
type_text "cat"
check "typing after the colour dialog leaves the capture open" overlay_up
click "$UNDO_X" "$BY"                     # undo: the text is committed and taken back
type_text "cat"
check "a letter after Undo leaves the capture open" overlay_up

# Three lines, Esc to end the typing, a second text, then the copy.
click 150 150
type_text "Hello"; key Return; type_text "World 123"; key Return; type_text "third line"
key Escape
check "the first Esc keeps the capture" overlay_up
copied_text lines
check "three lines in the copy" test "$(grep -c . "$HARNESS_RUN/lines.txt")" -ge 3
check "first line" grep -q "Hello" "$HARNESS_RUN/lines.txt"
check "second line" grep -q "World 123" "$HARNESS_RUN/lines.txt"
check "third line" grep -q "third line" "$HARNESS_RUN/lines.txt"
_stop_pid "$APP_PID"

open_selection
click "$(button_x "$LEFT" 9)" "$BY"
click 150 150
type_text "x"
shot_until "$HARNESS_RUN/editing.png" editor_shown "$HARNESS_RUN/editing.png" || fail "no editor"
key Escape
shot_until "$HARNESS_RUN/ended.png" not editor_shown "$HARNESS_RUN/ended.png" || fail "Esc left the editor open"
check "Esc while typing keeps the capture" overlay_up
key Escape
check "the second Esc ends it" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
