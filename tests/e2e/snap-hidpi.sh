#!/usr/bin/env bash
# Window snapping on a screen at 200 %: the window reported in physical pixels is selected at its
# place in the overlay's coordinates, so the copy is exactly that window of the frozen desktop.
source "$(dirname "$0")/common.sh"
e2e_begin 1280 800

spawn snapwindows "$FIXTURES/snapwindows" wide 200 160 400 240
wait_window '^wide$' 10 >/dev/null || fail "window did not appear"
id=$(xdotool search --onlyvisible --name '^wide$' | head -n1)
frame_of() {
  local x y w h l r t b
  read -r x y w h < <(client_geometry "$id")
  IFS=', ' read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
_framed() { [ "$(frame_of | awk '{print $3}')" -gt 400 ] 2>/dev/null; }
_poll 5 _framed || fail "window not decorated"
settle "$id"
read -r fx fy fw fh < <(frame_of)
hlog "frame ${fw}x${fh} at $fx,$fy (physical pixels)"

export QT_SCREEN_SCALE_FACTORS=2
pointer_to 5 790
screenshot "$HARNESS_RUN/ref.png"
start_app
focus_window "$OVERLAY" || true
clipboard_clear
click $((fx + fw - 40)) $((fy + fh - 20)) || fail "click"
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/copied.png") || fail "nothing copied"
# The overlay works in logical pixels, so a frame at odd physical edges widens to the logical pixels
# it touches (left and top halved down, right and bottom up); the copy holds the screen's own pixels
# of exactly that area.
hx=$((fx / 2)) hy=$((fy / 2)) hw=$(( (fx + fw + 1) / 2 - fx / 2 )) hh=$(( (fy + fh + 1) / 2 - fy / 2 ))
check "the copy is the window's logical area in physical pixels" test "$size" = "$((2 * hw))x$((2 * hh))"
check "its pixels are the screen's" compare_region "$HARNESS_RUN/copied.png" "$HARNESS_RUN/ref.png" \
  $((2 * hx)) $((2 * hy)) $((2 * hw)) $((2 * hh)) 0
