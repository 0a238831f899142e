#!/usr/bin/env bash
# Global hotkeys pressed while another application has the focus: Alt+X opens the overlay,
# Ctrl+Alt+X a free-form selection, Alt+A the whole desktop selected with the toolbar, Alt+D
# clears three annotations and one Ctrl+Z brings them back, "隐藏" in the Alt+Q box hides the
# launcher until the next capture ends; an empty quit hotkey gives no quit box.
source "$(dirname "$0")/common.sh"
e2e_begin 1024 700
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
dimmed "$BG" "$HARNESS_RUN/expected-dim.png"

# The launcher's top-left corner: primary right - 70, bottom - 100 (inclusive edges).
LX=$((W - 1 - 70)) LY=$((H - 1 - 100))

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora 5 "$W" "$H"; }
_launcher_visible() { launcher_geometry >/dev/null; }
launcher_shown() { _poll 5 _launcher_visible; }
launcher_gone() { _poll 5 not _launcher_visible; }

# focus_other: an unrelated window (xmessage) holds the keyboard focus.
focus_other() {
  local id
  id=$(wait_window '^xmessage$' 5) || return 1
  focus_window "$id"
}

start_app
key Escape
check "Esc hides the first overlay" overlay_gone
check "the launcher shows" launcher_shown

spawn xmessage xmessage -geometry +40+40 "another application"
check "another application has the focus" focus_other

# Quick capture from the other application.
key alt+x
check "Alt+X opens the overlay" overlay_shown
check "the capture hides the launcher" launcher_gone
key Escape
check "Esc closes it" overlay_gone

# Free-form capture: a lasso (a right triangle) instead of a rectangle.
check "another application has the focus again" focus_other
key ctrl+alt+x
check "Ctrl+Alt+X opens the overlay" overlay_shown
pointer_to 150 150; sleep 0.05
xdotool mousedown 1
for p in 200,150 300,150 400,150 400,250 400,350 350,300 300,250 250,200 200,160 152,152; do
  xdotool mousemove "${p%,*}" "${p#*,}"; sleep 0.03
done
# The inside is undimmed while the lasso is drawn already, before the outside settles: look once
# the release is drawn.
sleep 0.05; xdotool mouseup 1; settle
screenshot "$HARNESS_RUN/lasso.png"
check "inside the lasso is undimmed" crop_cmp "$HARNESS_RUN/lasso.png" 330 170 50 40 "$BG"
check "the bounding box corner outside the lasso stays dimmed" \
  crop_cmp "$HARNESS_RUN/lasso.png" 155 290 40 40 "$HARNESS_RUN/expected-dim.png" 0 1
key Escape
check "Esc closes the free-form capture" overlay_gone

# Full-screen capture: everything selected, toolbar at the bottom centre.
check "focus back on the other application" focus_other
screenshot "$HARNESS_RUN/live.png"
key alt+a
check "Alt+A opens the overlay" overlay_shown
check "the whole desktop is undimmed" \
  shot_until "$HARNESS_RUN/full.png" crop_cmp "$HARNESS_RUN/full.png" 5 5 $((W - 10)) $((LY - 10)) "$HARNESS_RUN/live.png"
check "the launcher is not frozen into the picture" crop_cmp "$HARNESS_RUN/full.png" "$LX" "$LY" 56 40 "$BG"
read -r tl tr < <(toolbar_row "$HARNESS_RUN/full.png" $((H - 16)))
hlog "full-screen toolbar row: ${tl:-none}..${tr:-none}"
check "the toolbar sits at the bottom centre" \
  test -n "$tl" -a $(((tl + tr) / 2 - W / 2)) -le 20 -a $(((tl + tr) / 2 - W / 2)) -ge -20
key Escape
check "Esc closes the full-screen capture" overlay_gone

# Alt+D with three rectangles drawn; Ctrl+Z brings them back.
SX=250 SY=80 SR=900 SB=380
check "focus on the other application" focus_other
key alt+x
check "Alt+X opens the overlay for drawing" overlay_shown
drag "$SX" "$SY" "$SR" "$SB" 10
settle
screenshot "$HARNESS_RUN/selected.png"
read -r tl tr < <(toolbar_row "$HARNESS_RUN/selected.png" $((SB + 10 + 16)))
check "toolbar shown below the selection" test -n "$tl"
hlog "toolbar at x=$((tl - 1))..$((tr + 1))"
# x = right - width with an inclusive right edge: the bar ends one pixel short of it.
check "toolbar right-aligned with the selection" test $((tr + 1)) -eq $((SR - 1))
# Controls: 2 px margin, buttons of 28 px plus 2 px padding each side, 3 px apart; index 2 = rectangle.
click $((tl - 1 + 2 + 2 * 35 + 16)) $((SB + 10 + 2 + 16))
settle
drag 300 110 400 180 6; settle
drag 450 110 550 180 6; settle
drag 600 200 850 340 6; settle
pointer_to 600 600; settle
screenshot "$HARNESS_RUN/three.png"
three_red() { is_red "$1" 300 145 && is_red "$1" 450 145 && is_red "$1" 600 270; }
check "three red rectangles drawn" three_red "$HARNESS_RUN/three.png"
key alt+d
check "Alt+D removes them" shot_until "$HARNESS_RUN/cleared.png" \
  crop_cmp "$HARNESS_RUN/cleared.png" $((SX + 5)) $((SY + 5)) $((SR - SX - 10)) $((SB - SY - 10)) "$BG"
key ctrl+z
check "one Ctrl+Z brings all three back" shot_until "$HARNESS_RUN/undone.png" \
  crop_cmp "$HARNESS_RUN/undone.png" "$SX" "$SY" $((SR - SX)) $((SB - SY)) "$HARNESS_RUN/three.png"
key ctrl+z
settle
screenshot "$HARNESS_RUN/undone-twice.png"
check "a second Ctrl+Z changes nothing" crop_cmp "$HARNESS_RUN/undone-twice.png" "$SX" "$SY" $((SR - SX)) $((SB - SY)) "$HARNESS_RUN/three.png"
key Escape
check "Esc ends the drawing capture" overlay_gone

# Quit box: "隐藏" (the default button) hides the launcher until the next capture ends.
check "the launcher is back" launcher_shown
check "focus on the other application before Alt+Q" focus_other
key alt+q
check "Alt+Q shows the quit box" _poll 5 has_quit_box
check "the quit box has the focus" wait_focus "$(quit_box)" 5
key Return
check "the quit box closes" _poll 5 not has_quit_box
check "隐藏 hides the launcher" launcher_gone
check "the process keeps running" app_alive
key alt+x
check "Alt+X opens the overlay after hiding" overlay_shown
key Escape
check "the launcher reappears when the capture ends" launcher_shown

# An empty quit hotkey: Alt+Q does nothing, Alt+X still works.
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null
write_settings 'hotkeyQuit='
start_app
key Escape
check "Esc hides the overlay of the second start" overlay_gone
check "focus on the other application for the empty quit hotkey" focus_other
key alt+q
settle
check "an empty quit hotkey shows no quit box" not has_quit_box
key alt+x
check "Alt+X still opens the overlay" overlay_shown
