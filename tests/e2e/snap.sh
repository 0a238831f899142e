#!/usr/bin/env bash
# Window snapping: before any press the window under the pointer is outlined and undimmed; a
# click selects it exactly, its frame included, Shift+click only its inside, a click on the bare
# desktop the whole desktop; a drag still makes a free selection. Snipora's own launcher is never
# offered. Without an accessibility bus the wheel steps nowhere and nothing breaks.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

# Three decorated windows; gamma, shown last, lies over a corner of alpha.
spawn snapwindows "$FIXTURES/snapwindows" alpha 30 40 200 130 beta 330 60 240 150 gamma 150 150 220 120
for t in alpha beta gamma; do
  wait_window "^$t\$" 10 >/dev/null || fail "window $t did not appear"
done

# frame_of TITLE: "X Y W H" of the window with its decorations; client_of TITLE: its inside.
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
client_of() { client_geometry "$(window_id "$1")"; }
frame_of() {
  local x y w h l r t b
  read -r x y w h < <(client_of "$1")
  IFS=', ' read -r l r t b < <(xprop -id "$(window_id "$1")" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
# Stable once openbox has decorated all three.
_framed() { [ "$(frame_of gamma | awk '{print $3}')" -gt 220 ] 2>/dev/null; }
_poll 5 _framed || fail "windows not decorated"
for t in alpha beta gamma; do settle "$(window_id "$t")"; done

# fresh_capture: a new app (its capture starts at once) over a reference shot of the desktop.
fresh_capture() {
  [ -n "$APP_PID" ] && { kill "$APP_PID"; wait "$APP_PID" 2>/dev/null; }
  pointer_to 5 470
  screenshot "$HARNESS_RUN/ref.png"
  start_app
  focus_window "$OVERLAY" || true
  clipboard_clear
}

# copied_equals X Y W H: Ctrl+C puts exactly that part of the reference shot on the clipboard.
copied_equals() {
  local size
  key ctrl+c
  size=$(clipboard_png "$HARNESS_RUN/copied.png") || return 1
  [ "$size" = "${3}x${4}" ] || { hlog "copied $size, expected ${3}x${4}"; return 1; }
  compare_region "$HARNESS_RUN/copied.png" "$HARNESS_RUN/ref.png" "$@" 0 >/dev/null
}

# --- hover, then click, each window
for t in alpha beta gamma; do
  read -r fx fy fw fh < <(frame_of "$t")
  hlog "$t frame ${fw}x${fh} at $fx,$fy"
  fresh_capture
  dimmed "$HARNESS_RUN/ref.png" "$HARNESS_RUN/ref-dim.png"
  # The pointer low in the window's right part, where gamma covers none of alpha; the loupe
  # then sits below or beside it, away from the checked top-left part.
  px=$((fx + fw - 30)) py=$((fy + fh - 12))
  [ "$t" = alpha ] && px=$((fx + 40))
  pointer_to "$px" "$py" || fail "pointer"
  xdotool mousemove_relative 1 0 && xdotool mousemove_relative -- -1 0
  check "$t: hovered window undimmed inside" shot_until "$HARNESS_RUN/hover.png" \
    crop_cmp "$HARNESS_RUN/hover.png" $((fx + 5)) $((fy + 30)) 40 20 "$HARNESS_RUN/ref.png"
  check "$t: the rest stays dimmed" \
    crop_cmp "$HARNESS_RUN/hover.png" 0 $((H - 30)) "$W" 30 "$HARNESS_RUN/ref-dim.png" 0 1
  check "$t: outline is cyan" test "$(pixel "$HARNESS_RUN/hover.png" "$((fx + fw / 2))" "$fy" |
    awk -F, '{print ($1 < 80 && $2 > 180 && $3 > 180)}')" = 1
  xdotool click 1
  check "$t: a click shows the toolbar" shot_until "$HARNESS_RUN/clicked.png" toolbar_shown "$HARNESS_RUN/clicked.png" \
    $(( fy + fh + 10 + 10 < H ? fy + fh + 20 : fy - 20 ))
  check "$t: copy gives exactly the window with its frame" copied_equals "$fx" "$fy" "$fw" "$fh"
done

# --- without an accessibility bus the wheel changes nothing: a click still takes the window
read -r fx fy fw fh < <(frame_of beta)
fresh_capture
pointer_to $((fx + 60)) $((fy + 70)) || fail "pointer"
xdotool click 4 click 4
settle
xdotool click 1
settle
check "the wheel without accessibility keeps the window" copied_equals "$fx" "$fy" "$fw" "$fh"

# --- Shift+click: the inside only
read -r cx cy cw ch < <(client_of beta)
fresh_capture
pointer_to $((cx + cw / 2)) $((cy + ch / 2)) || fail "pointer"
xdotool keydown shift click 1 keyup shift
settle
check "Shift+click then copy gives exactly beta's inside" copied_equals "$cx" "$cy" "$cw" "$ch"

# --- the bare desktop
fresh_capture
click 600 440
settle
check "a click on the desktop selects all of it" copied_equals 0 0 "$W" "$H"

# --- a drag from inside a window is still a free rectangle
read -r fx fy fw fh < <(frame_of beta)
fresh_capture
drag $((fx + 20)) $((fy + 40)) $((fx + 120)) $((fy + 100)) 10
settle
check "a drag selects what it spans" copied_equals $((fx + 20)) $((fy + 40)) 101 61

# --- never the launcher: a capture by hotkey with the pointer where the launcher was
fresh_capture
key Escape
wait_no_window snipora 5 "$W" "$H" || fail "overlay did not close"
_poll 5 launcher_geometry >/dev/null || fail "launcher not shown"
read -r lx ly < <(launcher_geometry)
pointer_to $((lx + 28)) $((ly + 28)) || fail "pointer"
screenshot "$HARNESS_RUN/with-launcher.png"
key alt+x
OVERLAY=$(wait_window snipora 5 "$W" "$H") || fail "Alt+X overlay"
focus_window "$OVERLAY" || true
clipboard_clear
xdotool mousemove_relative 1 0 click 1
settle
# The grab hides the launcher first, so the desktop below it is what is selected.
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/copied.png") || fail "nothing copied"
check "the launcher is not offered: the whole desktop is selected" test "$size" = "${W}x${H}"
