#!/usr/bin/env bash
# Tray icon and launcher clicks in odd orders: a double click on the tray icon gives the
# full-screen capture (and its copy is the whole screen), a single click the region capture
# after the double-click time; after a double-click capture from the launcher, its next single
# click still opens a capture.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
# The tray host comes after the background check (its panel covers part of the root).
start_tray || fail "tray host"
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
LX=$((W - 1 - 70)) LY=$((H - 1 - 100))

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
launcher_at() { [ "$(launcher_geometry)" = "$1 $2" ]; }
tray_shown() { tray_icon snipora >/dev/null; }
ms() { echo $(($(date +%s%N) / 1000000)); }
# The toolbar's light grey on the row 16 px above the bottom: the full-screen capture shows it.
toolbar_shown() { [ -n "$(toolbar_row "$1" $((H - 16)))" ]; }
# double_click X Y: two clicks well inside the double-click time.
double_click() { pointer_to "$1" "$2" && sleep 0.2 && xdotool click --repeat 2 --delay 60 1; }

start_app
check "the tray icon appears" _poll 5 tray_shown
key Escape
check "Esc hides the first overlay" overlay_gone
check "the launcher shows" _poll 5 launcher_at "$LX" "$LY"
read -r TX TY < <(tray_icon snipora)
hlog "tray icon at $TX,$TY"

# Double click on the tray icon: the full-screen capture, which the second click does not end.
clipboard_clear
double_click "$TX" "$TY"
check "a tray double click opens the overlay" overlay_shown
sleep 0.8
check "the overlay stays after the double click" not overlay_gone 0
check "it is the full-screen capture (toolbar shown)" \
  shot_until "$HARNESS_RUN/tray-double.png" toolbar_shown "$HARNESS_RUN/tray-double.png"
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/tray-copy.png") || fail "Ctrl+C copied nothing"
check "the copy is the whole screen ($size)" test "$size" = "${W}x$H"
# Below the tray host's panel the copy is the background exactly.
check "the copy shows the screen" crop_cmp "$HARNESS_RUN/tray-copy.png" 0 30 "$W" $((H - 30)) "$BG"
key Escape
check "Esc closes the full-screen capture" overlay_gone

# A single click on the tray icon: the region capture, after the double-click time.
pointer_to "$TX" "$TY"
sleep 0.2
t0=$(ms)
xdotool click 1
check "no overlay straight after the tray click" overlay_gone 0
check "a tray click opens the overlay" overlay_shown
dt=$(($(ms) - t0))
hlog "overlay after ${dt} ms"
check "the overlay waits for the double-click time (${dt} ms)" test "$dt" -ge 300
settle
screenshot "$HARNESS_RUN/tray-single.png"
check "it is the region capture (no toolbar)" not toolbar_shown "$HARNESS_RUN/tray-single.png"
key Escape
check "Esc closes the region capture" overlay_gone

# Launcher: a double-click capture, then single clicks must still work, every time.
for round in 1 2 3; do
  check "the launcher is back (round $round)" _poll 5 launcher_at "$LX" "$LY"
  double_click $((LX + 28)) $((LY + 28))
  check "a launcher double click opens the full-screen capture (round $round)" overlay_shown
  check "with its toolbar (round $round)" \
    shot_until "$HARNESS_RUN/launcher-double-$round.png" toolbar_shown "$HARNESS_RUN/launcher-double-$round.png"
  key Escape
  check "Esc closes it (round $round)" overlay_gone
  check "the launcher is back after the capture (round $round)" _poll 5 launcher_at "$LX" "$LY"
  pointer_to $((LX + 28)) $((LY + 28))
  settle
  xdotool click 1
  check "the first click after it opens a capture (round $round)" overlay_shown
  settle
  screenshot "$HARNESS_RUN/launcher-single-$round.png"
  check "a region capture (round $round)" not toolbar_shown "$HARNESS_RUN/launcher-single-$round.png"
  key Escape
  check "Esc closes the region capture (round $round)" overlay_gone
done
