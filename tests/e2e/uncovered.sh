#!/usr/bin/env bash
# Without a compositing manager, what the launcher (or an open overlay) covered must be drawn again
# by the windows under it before the desktop is frozen: the picture shows such a window whole where
# the launcher stood, and again after a capture started while one was open.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
# The launcher's square at start: primary right - 70, bottom - 100 (inclusive edges), 56 x 56.
LX=$((W - 1 - 70)) LY=$((H - 1 - 100))

# A window that keeps no copy of itself and draws again 5 ms after an expose (a program a little
# slower than an idle one), over where the launcher will stand.
spawn slowredraw "$FIXTURES/slowredraw" $((LX - 150)) $((LY - 80)) 260 200 5
_poll 5 grep -q '^drawn' "$HARNESS_RUN/slowredraw.log" || fail "the slow window did not draw"
sleep 0.5
# The truth, before the launcher ever stood over it: a part around the launcher's square.
AX=$((LX - 30)) AY=$((LY - 30)) AW=100 AH=100
REF="$HARNESS_RUN/ref.png"
import -window root -crop "${AW}x${AH}+${AX}+${AY}" +repage "$REF" || fail "reference"

start_app
key Escape
launcher_at() { [ "$(launcher_geometry)" = "$LX $LY" ]; }
check "the launcher shows over the window" _poll 5 launcher_at
settle

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora 5 "$W" "$H"; }

# copy_area OUT: select the part around the launcher's square on the open overlay and copy it.
copy_area() {
  drag "$AX" "$AY" $((AX + AW)) $((AY + AH)) 8 || return 1
  settle
  key ctrl+c
  clipboard_png "$1" >/dev/null
}

# The hotkey: the launcher goes, the window under it draws again, then the desktop freezes.
key alt+x
check "Alt+X opens the overlay" overlay_shown
settle
copy_area "$HARNESS_RUN/first.png" || fail "no copy of the first capture"
check "the first picture shows the window whole where the launcher stood" \
  compare_region "$HARNESS_RUN/first.png" "$REF" 0 0 "$AW" "$AH"
check "the capture ends on the copy" overlay_gone

# A capture started while one is open: the overlay goes, everything under it draws again.
settle
key alt+x
check "Alt+X opens the overlay again" overlay_shown
drag 100 100 300 250 5
settle
key alt+x
settle
check "the restarted capture shows its overlay" overlay_shown
copy_area "$HARNESS_RUN/second.png" || fail "no copy of the restarted capture"
check "the restarted capture's picture shows the window whole" \
  compare_region "$HARNESS_RUN/second.png" "$REF" 0 0 "$AW" "$AH"
