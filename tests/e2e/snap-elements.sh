#!/usr/bin/env bash
# Elements inside a window through the accessibility bus: over a window of an application that
# exposes its interface, the wheel steps in to the button under the pointer and a click selects
# exactly the button; the wheel back out returns to the whole window.
source "$(dirname "$0")/common.sh"
start_dbus || fail "session bus"
e2e_begin 640 480
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$LAUNCHER" ] || fail "at-spi2-core is not installed"
spawn a11y-bus "$LAUNCHER" --launch-immediately
_a11y_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
_poll 10 _a11y_up || fail "accessibility bus did not start"
A11Y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
# _registry_children: the applications in the accessibility registry (asking starts the registry).
_registry_children() {
  dbus-send --bus="$A11Y" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.a11y.atspi.Accessible.GetChildren 2>/dev/null
}
# An application joins the registry once, as it starts: the registry must be up by then.
_poll 10 _registry_children >/dev/null || fail "the accessibility registry did not start"

spawn snapwindows env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$FIXTURES/snapwindows" delta 120 100 320 200
wait_window '^delta$' 10 >/dev/null || fail "window did not appear"
_poll 10 grep -q '^button delta button1' "$HARNESS_RUN/snapwindows.log" || fail "no button geometry"
# The window's elements can be found only once its application has joined the registry, which a
# busy machine may take its time over.
_registered() { _registry_children | grep -q 'object path'; }
_poll 10 _registered || fail "the window's application never joined the accessibility registry"
read -r _ _ _ bx by bw bh < <(grep '^button delta button1' "$HARNESS_RUN/snapwindows.log" | tail -n1)
hlog "button1 ${bw}x${bh} at $bx,$by"

pointer_to 5 470
screenshot "$HARNESS_RUN/ref.png"
start_app
focus_window "$OVERLAY" || true
clipboard_clear
pointer_to $((bx + 10)) $((by + bh / 2)) || fail "pointer"
xdotool mousemove_relative 1 0

# outline_at X Y: the hover outline (cyan) crosses X,Y of a fresh screenshot.
_outline_at() {
  screenshot "$HARNESS_RUN/hover.png" &&
    [ "$(pixel "$HARNESS_RUN/hover.png" "$1" "$2" | awk -F, '{print ($1 < 80 && $2 > 180 && $3 > 180)}')" = 1 ]
}
xdotool click 4
check "the wheel steps in to the button" _poll 5 _outline_at $((bx + bw / 2)) "$by"
xdotool click 5
check "the wheel back out returns to the window" _poll 5 not _outline_at $((bx + bw / 2)) "$by"
xdotool click 4
check "and in again" _poll 5 _outline_at $((bx + bw / 2)) "$by"
xdotool click 1
settle
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/copied.png") || fail "nothing copied"
check "the click selected the button: ${bw}x${bh}" test "$size" = "${bw}x${bh}"
check "its pixels exactly" compare_region "$HARNESS_RUN/copied.png" "$HARNESS_RUN/ref.png" "$bx" "$by" "$bw" "$bh" 0
