#!/usr/bin/env bash
# Window snapping across two screens of different sizes: a window on the second screen and one
# across the border between them are each selected exactly by a click.
source "$(dirname "$0")/common.sh"
if [ "$(id -u)" -ne 0 ]; then
  hlog "SKIP: Xorg with the dummy driver needs root here"; trap - EXIT; stop_display; exit 77
fi
e2e_begin 640 480 480 360
check "root spans both screens" test "${HARNESS_SCREEN_W}x${HARNESS_SCREEN_H}" = 1120x480

spawn snapwindows "$FIXTURES/snapwindows" right 760 60 260 140 across 520 220 260 100
for t in right across; do
  wait_window "^$t\$" 10 >/dev/null || fail "window $t did not appear"
done
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
frame_of() {
  local x y w h l r t b
  read -r x y w h < <(client_geometry "$(window_id "$1")")
  IFS=', ' read -r l r t b < <(xprop -id "$(window_id "$1")" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
_framed() { [ "$(frame_of across | awk '{print $3}')" -gt 260 ] 2>/dev/null; }
_poll 5 _framed || fail "windows not decorated"
for t in right across; do settle "$(window_id "$t")"; done

for t in right across; do
  read -r fx fy fw fh < <(frame_of "$t")
  hlog "$t frame ${fw}x${fh} at $fx,$fy"
  [ -n "$APP_PID" ] && { kill "$APP_PID"; wait "$APP_PID" 2>/dev/null; }
  pointer_to 5 470
  screenshot "$HARNESS_RUN/ref.png"
  start_app
  focus_window "$OVERLAY" || true
  clipboard_clear
  click $((fx + fw - 20)) $((fy + fh - 10)) || fail "click"
  settle
  key ctrl+c
  size=$(clipboard_png "$HARNESS_RUN/copied.png") || fail "nothing copied"
  check "$t: the copy is the window's size" test "$size" = "${fw}x${fh}"
  check "$t: the copy is the window with its frame" \
    compare_region "$HARNESS_RUN/copied.png" "$HARNESS_RUN/ref.png" "$fx" "$fy" "$fw" "$fh" 0
done
