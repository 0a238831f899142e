#!/usr/bin/env bash
# A direct capture with the launcher over our own settings dialog: the launcher steps aside and
# the picture shows the dialog where it was, never the square the dialog had no chance to draw
# again (no compositing manager here, so the dialog must repaint what the launcher uncovers).
source "$(dirname "$0")/common.sh"
e2e_begin 800 600
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
SETTINGS_TITLE='^设置中心 - Snipora v1.3$'

overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }

start_app
key Escape
check "Esc hides the first overlay" overlay_gone
_poll 5 launcher_geometry >/dev/null || fail "no launcher"
read -r LX LY < <(launcher_geometry)

click $((LX + 28)) $((LY + 28)) 3
settle
key Down Down Down Down Down Down Return
DIALOG=$(wait_window "$SETTINGS_TITLE" 5) || fail "参数设置 opens no settings dialog"
check "the settings dialog has the focus" wait_focus "$DIALOG" 5

# What the dialog shows, while nothing of ours covers it; the pointer away from its widgets.
pointer_to 5 5
read -r OX OY _ _ < <(client_geometry "$DIALOG")
screenshot "$HARNESS_RUN/dialog.png"

# The dialog moved under the launcher, which then covers a part of its body.
xdotool windowmove "$DIALOG" $((LX - 300)) $((LY - 200))
in_place() {
  local x y w h
  read -r x y w h < <(client_geometry "$DIALOG")
  (( x <= LX - 40 && y <= LY - 40 && x + w >= LX + 56 && y + h >= LY + 56 ))
}
check "the dialog lies under the launcher" _poll 5 in_place
read -r NX NY _ _ < <(client_geometry "$DIALOG")
for run in 1 2 3; do
  rm -f "$HARNESS_RUN/full-$run.png"
  "$SNIPORA_BIN" full --path "$HARNESS_RUN/full-$run.png" >/dev/null 2>"$HARNESS_RUN/full-$run.err" ||
    fail "full $run: $(cat "$HARNESS_RUN/full-$run.err")"
  convert "$HARNESS_RUN/full-$run.png" -crop "56x56+$LX+$LY" +repage "$HARNESS_RUN/under-$run.png"
  check "run $run: the picture shows the dialog where the launcher was" \
    compare_region "$HARNESS_RUN/under-$run.png" "$HARNESS_RUN/dialog.png" $((OX + LX - NX)) $((OY + LY - NY)) 56 56 0
done
check "the launcher is back" _poll 5 launcher_geometry
check "the dialog is still open" wait_window "$SETTINGS_TITLE" 5
