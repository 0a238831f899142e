#!/usr/bin/env bash
# A long screenshot started from outside a capture: Alt+S with no overlay open, and the launcher
# menu's "长截图", each open a selection whose release starts the recording of that region (the
# stop panel beside it); stopping shows the preview.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
SX=100 SY=80 SR=399 SB=329

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }

# select_records: a drag selects the region; the overlay gives way to the stop panel beside it.
select_records() {
  drag "$SX" "$SY" "$SR" "$SB" 10
  check "$1: the overlay hides for the recording" overlay_gone
  PANEL=$(wait_window snipora 5 100 40) || fail "$1: no stop panel"
  read -r PX PY PW PH < <(client_geometry "$PANEL")
  check "$1: the panel stands right of the selection, level with its top" \
    test "$PX" -eq $((SR + 31)) -a "$PY" -eq "$SY"
  click $((PX + PW / 2)) $((PY + PH / 2))
  PREVIEW=$(wait_window '长截图预览' 10 100 100) || fail "$1: no preview after stopping"
  key Escape
  check "$1: Esc closes the preview" wait_no_window '长截图预览' 5
}

start_app
key Escape
check "Esc hides the first overlay" overlay_gone

key alt+s
check "Alt+S outside a capture opens a selection" overlay_shown
select_records "Alt+S"

_poll 5 launcher_geometry >/dev/null || fail "no launcher"
read -r LX LY < <(launcher_geometry)
click $((LX + 28)) $((LY + 28)) 3
settle
key Down Down Down Down Return
check "the launcher menu's 长截图 opens a selection" overlay_shown
select_records "launcher menu"

# A plain capture afterwards is a plain capture again.
key alt+x
check "Alt+X opens the overlay" overlay_shown
drag "$SX" "$SY" "$SR" "$SB" 10
check "its selection starts no recording" not overlay_gone 2
key Escape
check "Esc closes it" overlay_gone
check "the process stays resident" app_alive
