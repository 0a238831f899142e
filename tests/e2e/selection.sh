#!/usr/bin/env bash
# A drag shows the frozen desktop undimmed inside the selection and dimmed outside; a right
# press outside the selection closes the overlay; C over a red pixel copies "#FF0000",
# Shift then C copies "255,0,0".
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

# A pure red square on the known background, for the colour picker.
RED="$HARNESS_RUN/red.png"
convert "$BG" -fill '#FF0000' -draw 'rectangle 500,380 539,419' -alpha off "PNG24:$RED" || fail "red square"
set_background "$RED" || fail "background with the red square"
BG=$RED
dimmed "$BG" "$HARNESS_RUN/expected-dim.png"

start_app
drag 100 80 400 300 10
# The toolbar shows once the release is handled (while dragging, a size readout sits above).
shot_until "$HARNESS_RUN/selected.png" toolbar_shown "$HARNESS_RUN/selected.png" $((300 + 10 + 16)) ||
  fail "toolbar did not appear"
# Inside, away from the outline: the background as it is.
check "inside the selection is undimmed" \
  shot_until "$HARNESS_RUN/selected.png" crop_cmp "$HARNESS_RUN/selected.png" 105 85 290 210 "$BG"
# Above the selection (away from the toolbar below it): dimmed.
check "outside the selection is dimmed" compare_region "$HARNESS_RUN/selected.png" "$HARNESS_RUN/expected-dim.png" 0 0 640 70 0 1
check "outline is cyan" test "$(pixel "$HARNESS_RUN/selected.png" 99 200 | cut -d, -f2,3 | tr , ' ' | awk '{print ($1 > 150 && $2 > 150)}')" = 1

click 600 40 3
check "a right press outside closes the overlay" wait_no_window snipora 5 640 480
check "the process stays" app_alive

# over_red: a fresh overlay from the tray-less start (restart the app), the pointer on the red
# square, the clipboard cleared.
over_red() {
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null
  start_app
  focus_window "$OVERLAY" || true
  pointer_to 520 400
  xdotool mousemove 521 401 && settle
  clipboard_clear
}

over_red
key c
check "C copies the hexadecimal code" _poll 5 clipboard_is "#FF0000"
check "C closes the overlay" wait_no_window snipora 5 640 480

over_red
key shift
key c
check "Shift then C copies the decimal code" _poll 5 clipboard_is "255,0,0"
