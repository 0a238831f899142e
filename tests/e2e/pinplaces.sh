#!/usr/bin/env bash
# Pins of files as a user makes them: ten pins of one file open on ten places instead of one on
# top of the other, a 1 x 1 picture makes a pin that can be seen and grabbed, and a pin zooms
# from the keyboard and with Ctrl+wheel around the point under the pointer.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
# pins W H: "X Y" of every visible snipora window of that size, one a line.
pins() { local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( WIDTH == $1 && HEIGHT == $2 )) && echo "$X $Y"
  done
}
pin_count() { [ "$(pins "$1" "$2" | wc -l)" -eq "$3" ]; }

convert -size 120x80 xc:'#2080c0' "$HARNESS_RUN/blue.png"
convert -size 1x1 xc:'#c02020' "$HARNESS_RUN/dot.png"

start_app
key Escape
check "Esc hides the first overlay" overlay_gone

for i in $(seq 10); do
  "$SNIPORA_BIN" pin "$HARNESS_RUN/blue.png" 2>"$HARNESS_RUN/pin.err" || fail "pin $i: $(cat "$HARNESS_RUN/pin.err")"
done
check "ten pins are up" _poll 5 pin_count 120 80 10
pins 120 80 | sort -u >"$HARNESS_RUN/places.txt"
check "on ten different places" test "$(wc -l <"$HARNESS_RUN/places.txt")" -eq 10
while read -r x y; do
  (( x >= 0 && y >= 0 && x + 120 <= W && y + 80 <= H )) || fail "a pin at $x,$y leaves the screen"
done <"$HARNESS_RUN/places.txt"

"$SNIPORA_BIN" pin "$HARNESS_RUN/dot.png" || fail "pin of the 1 x 1 picture"
check "a 1 x 1 picture makes a 20 x 20 pin" _poll 5 pin_count 20 20 1
read -r DX DY < <(pins 20 20)
screenshot "$HARNESS_RUN/dot-shown.png"
check "showing the picture's colour" test "$(pixel "$HARNESS_RUN/dot-shown.png" $((DX + 10)) $((DY + 10)))" = "192,32,32"

# Keyboard zoom on the newest blue pin: click it for the focus, Ctrl+= and Ctrl+0.
read -r PX PY < <(tail -n1 "$HARNESS_RUN/places.txt")
PIN=$(xdotool search --onlyvisible --class snipora 2>/dev/null | while read -r id; do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  (( X == PX && Y == PY && WIDTH == 120 )) && echo "$id"; done | head -n1)
[ -n "$PIN" ] || fail "the pin at $PX,$PY"
xdotool windowraise "$PIN"
click $((PX + 60)) $((PY + 40))
check "the pin has the focus" wait_focus "$PIN" 5
key ctrl+equal
check "Ctrl+= zooms it to 132 x 88" _poll 5 pin_count 132 88 1
key ctrl+0
check "Ctrl+0 brings it back to 120 x 80" _poll 5 not pin_count 132 88 1

# Ctrl+wheel with the pointer on the pin's middle: it grows around that point.
eval "$(xdotool getwindowgeometry --shell "$PIN")"
PX=$X PY=$Y
pointer_to $((PX + 60)) $((PY + 40))
xdotool keydown ctrl click 4 keyup ctrl
check "Ctrl+wheel zooms it" _poll 5 pin_count 132 88 1
read -r ZX ZY < <(pins 132 88)
check "around the pointer (now at ${ZX},${ZY})" test $((ZX + 66 - PX - 60)) -ge -2 -a $((ZX + 66 - PX - 60)) -le 2 \
  -a $((ZY + 44 - PY - 40)) -ge -2 -a $((ZY + 44 - PY - 40)) -le 2
check "the process stays resident" app_alive

# Drawing on that pin with its toolbar: two quick clicks with the pen keep the pin; with the move
# tool a double click asks first, since the pin holds a mark (a rectangle); Alt+D clears the
# marks, Ctrl+Z brings them back.
click $((ZX + 66)) $((ZY + 44)) 3
settle
key Down Return
toolbar_up() { screenshot "$HARNESS_RUN/tb.png" &&
  [ "$(pixel "$HARNESS_RUN/tb.png" $((ZX + 5)) $((ZY + 88 + 12)))" = "240,240,240" ]; }
check "the toolbar shows below the pin" _poll 5 toolbar_up
# buttons 26 px apart from the left: move, pen, rectangle, ...
tool_button() { click $((ZX + 13 + 26 * $1)) $((ZY + 88 + 12)); }
crop_pin() { screenshot "$HARNESS_RUN/s.png" && convert "$HARNESS_RUN/s.png" -crop "130x86+$((ZX + 1))+$((ZY + 1))" +repage "$1"; }
crop_pin "$HARNESS_RUN/clean.png"
tool_button 1
xdotool mousemove $((ZX + 30)) $((ZY + 30)) click --repeat 2 --delay 80 1
check "two quick pen clicks keep the pin" not _poll 2 not pin_count 132 88 1
tool_button 2
drag $((ZX + 20)) $((ZY + 20)) $((ZX + 110)) $((ZY + 70)) 10
crop_pin "$HARNESS_RUN/marked.png"
check "a rectangle is drawn on the pin" not compare_region "$HARNESS_RUN/marked.png" "$HARNESS_RUN/clean.png" 0 0 130 86 0
tool_button 0
xdotool mousemove $((ZX + 100)) $((ZY + 20)) click --repeat 2 --delay 80 1
check "a double click with the move tool asks first" _poll 5 bash -c "xdotool search --onlyvisible --name '^操作提示$' | grep -q ."
key Escape
check "Esc keeps the pin" _poll 5 bash -c "! xdotool search --onlyvisible --name '^操作提示$' | grep -q ."
check "the pin is still there" pin_count 132 88 1
click $((ZX + 100)) $((ZY + 20))
key alt+d
check "Alt+D clears the pin's marks" shot_until "$HARNESS_RUN/s.png" bash -c \
  "convert '$HARNESS_RUN/s.png' -crop 130x86+$((ZX + 1))+$((ZY + 1)) +repage '$HARNESS_RUN/cleared.png' && \
   [ \"\$(compare -metric AE '$HARNESS_RUN/cleared.png' '$HARNESS_RUN/clean.png' null: 2>&1)\" = 0 ]"
key ctrl+z
check "Ctrl+Z brings them back" shot_until "$HARNESS_RUN/s.png" bash -c \
  "convert '$HARNESS_RUN/s.png' -crop 130x86+$((ZX + 1))+$((ZY + 1)) +repage '$HARNESS_RUN/back.png' && \
   [ \"\$(compare -metric AE '$HARNESS_RUN/back.png' '$HARNESS_RUN/marked.png' null: 2>&1)\" = 0 ]"
check "the process stays resident at the end" app_alive
