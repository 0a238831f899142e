#!/usr/bin/env bash
# Snipora on Qt's Wayland platform under a headless sway: `snipora gui` opens a full-screen
# overlay, a drag (swaymsg cursor) and Ctrl+C (wtype) copy the selection, and the clipboard
# (wl-paste) holds exactly the background's pixels; first with the screen read through wlroots'
# screen-copy, then through the desktop portal's Screenshot interface, whose temporary file is
# gone afterwards. `snipora full` returns the whole output; a pin becomes a window of its own;
# the magnifier entry of the launcher's menu is disabled.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"

overlay_shown() { has_window "^org.snipora.Snipora ${W}x${H}\+0\+0$|^snipora ${W}x${H}\+0\+0$"; }
# The overlay dims the frozen picture: a background pixel far from the selection turns darker.
dimmed() { [ "$(pixel_at 1200 700)" != 3A6EA5 ]; }

APP_LOG="$HARNESS_RUN/app.log"
start_app() {
  as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
  APP_PID=$!
  HARNESS_PIDS+=("$APP_PID")
  _poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }
}
stop_app() { _stop_pid "$APP_PID"; }

# copy_round NAME X1 Y1 X2 Y2: gui, drag, Ctrl+C; the clipboard equals the background there.
copy_round() {
  local name=$1 rc
  as_user timeout 60 "$APP" gui >"$OUT/$name.out" 2>"$OUT/$name.err" &
  local gui=$!
  _poll 30 overlay_shown || { app_windows >&2; cat "$APP_LOG" >&2; fail "$name: no full-screen overlay"; }
  _poll 10 dimmed || fail "$name: the overlay never showed the dimmed picture"
  drag "$2" "$3" "$4" "$5"
  as_user wtype -M ctrl c -m ctrl
  wait "$gui"; rc=$?
  check "$name: gui exits 0 after the copy" test "$rc" -eq 0
  check "$name: the clipboard holds an image" clipboard_png "$OUT/$name.png"
  check "$name: the copy equals the background under the selection" \
    same_as_background "$OUT/$name.png" "$2" "$3" $(($4 - $2 + 1)) $(($5 - $3 + 1))
}

# 1. Screen-copy (sway offers it).
export SNIPORA_WAYLAND_GRAB=screencopy
start_app
hlog "windows: $(app_windows | tr '\n' ';')"
copy_round screencopy 120 90 450 330
stop_app

# 2. The desktop portal alone. Its wlroots backend writes the grab to a fixed file in /tmp.
export SNIPORA_WAYLAND_GRAB=portal
rm -f /tmp/out.png "$HARNESS_RUN/tmp/out.png"
no_portal_file() { [ ! -e /tmp/out.png ] && [ -z "$(ls -A "$HARNESS_RUN/tmp" 2>/dev/null | grep -i 'png$')" ]; }
start_app
copy_round portal 97 78 403 283
check "the portal's temporary file is gone" no_portal_file
# The portal draws the pointer into its grab: in the corner it covers a few pixels only.
pointer move $((W - 1)) $((H - 1))
as_user timeout 60 "$APP" full --path "$OUT/full.png" >"$OUT/full.out" 2>"$OUT/full.err"
check "full exits 0" test $? -eq 0
convert "$OUT/full.png" -crop "$((W - 4))x$((H - 4))+0+0" +repage "$OUT/full-crop.png"
check "full writes the whole output" test "$(identify -format '%wx%h' "$OUT/full.png")" = "${W}x${H}"
check "full holds the background" same_as_background "$OUT/full-crop.png" 0 0 $((W - 4)) $((H - 4))
check "the portal's temporary file is gone after full" no_portal_file
unset SNIPORA_WAYLAND_GRAB

# 3. A pin: the selection becomes a window of its own, showing the picture.
as_user timeout 60 "$APP" gui >"$OUT/pin.out" 2>"$OUT/pin.err" &
GUI=$!
_poll 30 overlay_shown || fail "pin: no overlay"
_poll 10 dimmed || fail "pin: the overlay never showed the dimmed picture"
drag 500 300 699 449
as_user wtype -M ctrl d -m ctrl
wait "$GUI"
check "gui exits 0 after the pin" test $? -eq 0
pin_window() { app_windows | grep -m1 -E ' 2[0-9][0-9]x1[0-9][0-9]\+'; }
_poll 10 pin_window || { app_windows >&2; as_user grim "$OUT/nopin.png"; cp "$OUT/nopin.png" /tmp/nopin25.png; fail "no window of about the pin's size"; }
hlog "ok: a window of about the pin's size shows"
# sway centres new floating windows, where the launcher also sits: the pin moves aside.
PIN_ID=$(sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .rect.width == 200) | .id' | head -n1)
sway_ipc "[con_id=$PIN_ID] move position 900 100" >/dev/null
pin_moved() { pin_window | grep -q '+900+100$'; }
check "the pin moves aside" _poll 10 pin_moved
read -r PW PH PX PY < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
check "the pin has the selection's size" test "${PW}x${PH}" = 200x150
# Inside its one-pixel outline.
pin_shows_picture() {
  as_user grim -g "$((PX + 1)),$((PY + 1)) $((PW - 2))x$((PH - 2))" "$OUT/pin.png" &&
    same_as_background "$OUT/pin.png" 501 301 198 148
}
check "the pin shows the selected picture inside its outline" _poll 10 pin_shows_picture

# 4. The launcher's menu: the magnifier entry is greyed out, and choosing it opens nothing.
LAUNCHER=$(app_windows | grep -m1 -E ' [0-9]{2}x[0-9]{2}\+')
check "the launcher shows" test -n "$LAUNCHER"
read -r LW LH LX LY < <(sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/' <<<"$LAUNCHER")
WINDOWS=$(app_windows | wc -l)
CX=$((LX + LW / 2)) CY=$((LY + LH / 2))
pointer move "$CX" "$CY"
pointer press 3
pointer release 3
# The menu opens at the pointer; its entries are 34 px apart, the labels 45 px right of its edge.
label_y() { echo $((CY + 24 + 34 * ($1 - 1) - 9)); }
# darkest LABEL: the darkest grey level (0-255) of the label of entry LABEL.
darkest() {
  as_user grim -g "$((CX + 42)),$(label_y "$1") 60x18" - | convert png:- -colorspace gray -format '%[fx:int(minima.intensity*255)]' info:
}
menu_open() { [ "$(darkest 2)" -lt 90 ]; }
check "the launcher's menu opens" _poll 10 menu_open
# The magnifier is the fifth entry, after the long screenshot.
hlog "darkest label pixel: full screen $(darkest 2), magnifier $(darkest 5)"
check "the magnifier entry is greyed out" test "$(darkest 5)" -gt 120
pointer move $((CX + 60)) $(($(label_y 5) + 9))
pointer press 1
pointer release 1
# Hovering another entry afterwards highlights it: the click has been handled, the menu stays.
pointer move $((CX + 60)) $(($(label_y 2) + 9))
highlighted() { [ "$(pixel_at $((CX + 20)) $(($(label_y 2) + 9)))" = 0078D4 ]; }
check "the menu stays open after a click on the magnifier" _poll 10 highlighted
check "no magnifier window opened" test "$(app_windows | wc -l)" -eq "$WINDOWS"
as_user wtype -k Escape
exit 0
