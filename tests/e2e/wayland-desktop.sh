#!/usr/bin/env bash
# Snipora on Qt's Wayland platform under a headless sway, with a desktop that offers global
# shortcuts through the portal's GlobalShortcuts interface (a stand-in on the session bus, since
# Debian's portal has no such backend for wlroots): Snipora offers its hotkeys there with their
# preferred combinations and names, and an activation opens the capture overlay whose copy is the
# background. Then a pin is dragged by the compositor (no global pointer on Wayland) and still
# zooms.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

WL_NO_PORTAL=1 start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
export SNIPORA_WAYLAND_GRAB=screencopy

PEER_TOOL="$(dirname "$SNIPORA_BIN")/../tests/e2e/portal_shortcuts_peer"
[ -x "$PEER_TOOL" ] || fail "no $PEER_TOOL (built with the tests)"
cp "$PEER_TOOL" "$HARNESS_RUN/bin/"
PEER_LOG="$HARNESS_RUN/peer.log"
coproc PEER { as_user "$HARNESS_RUN/bin/portal_shortcuts_peer" 2>"$HARNESS_RUN/peer.err"; }
HARNESS_PIDS+=("$PEER_PID")
: >"$PEER_LOG"
# peer_wait PATTERN: reads the peer's reports (kept in PEER_LOG) until one matches.
peer_wait() {
  local line
  grep -Eq "$1" "$PEER_LOG" && return 0
  while read -r -t 20 line <&"${PEER[0]}"; do
    echo "$line" >>"$PEER_LOG"
    [[ $line =~ $1 ]] && return 0
  done
  return 1
}
check "the stand-in portal owns the portal's name" peer_wait '^ready$'

has_window() { app_windows | grep -Eq "$1"; }
drag() { # X1 Y1 X2 Y2
  local i
  pointer move "$1" "$2"
  pointer press 1
  for i in 1 2 3 4 5; do pointer move $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5)); done
  pointer release 1
}
clipboard_png() { as_user wl-paste --no-newline --type image/png >"$1" 2>/dev/null && [ -s "$1" ]; }
same_as_background() { # FILE X Y W H
  local ref="$HARNESS_RUN/ref-$RANDOM.png" size diff
  size=$(identify -format '%wx%h' "$1" 2>/dev/null)
  [ "$size" = "${4}x${5}" ] || { hlog "size $size, want ${4}x${5}"; return 1; }
  convert "$BG" -crop "${4}x${5}+${2}+${3}" +repage "$ref"
  diff=$(compare -metric AE "$1" "$ref" null: 2>&1)
  hlog "differing pixels: $diff"
  [ "$diff" = 0 ]
}
overlay_shown() { has_window "^org.snipora.Snipora ${W}x${H}\+0\+0$|^snipora ${W}x${H}\+0\+0$"; }
overlay_gone() { ! overlay_shown; }
dimmed() { [ "$(pixel_at 1200 700)" != 3A6EA5 ]; }

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
APP_PID=$!
HARNESS_PIDS+=("$APP_PID")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

# 1. The hotkeys go to the desktop as one set, each with its default combination and its name.
check "Snipora names itself to the portal" peer_wait '^registered org\.snipora\.Snipora$'
check "the capture hotkey is offered as Alt+X" peer_wait '^bound [^ ]+ hotkey101 ALT\+x 快速截图$'
for expected in 'hotkey107 ALT\+a 全屏截图' 'hotkey102 CTRL\+ALT\+x 任意截图' 'hotkey104 ALT\+q 关闭退出' \
  'hotkey105 ALT\+d 清除画布' 'hotkey106 ALT\+s 长截图'; do
  check "offered: $expected" peer_wait "^bound [^ ]+ $expected\$"
done
check "the magnifier's hotkey is not offered (no global pointer)" \
  bash -c "! grep -q ' hotkey108 ' '$PEER_LOG'"
check "one session, bound once" test "$(grep -c '^session ' "$PEER_LOG")" -eq 1

# 2. The desktop reports the shortcut: the overlay opens, and its copy is the background.
activate() {
  echo "activate $1" >&"${PEER[1]}"
  peer_wait "^activated $1\$"
}
check "the desktop activates the capture shortcut" activate hotkey101
_poll 30 overlay_shown || { app_windows >&2; cat "$APP_LOG" >&2; fail "no overlay after the shortcut"; }
hlog "ok: the shortcut opens the full-screen overlay"
_poll 10 dimmed || fail "the overlay never showed the dimmed picture"
drag 120 90 450 330
as_user wtype -M ctrl c -m ctrl
check "the overlay closes after the copy" _poll 20 overlay_gone
check "the clipboard holds an image" _poll 10 clipboard_png "$OUT/hotkey.png"
check "the copy equals the background under the selection" \
  same_as_background "$OUT/hotkey.png" 120 90 331 241
# A shortcut of another session, or a name that is not ours, does nothing.
check "an unknown shortcut is reported" activate hotkey999
sleep 1 # nothing should appear; there is no event to poll for
check "an unknown shortcut opens nothing" overlay_gone

# 3. A pin: dragged by the compositor, then zoomed with Ctrl+wheel.
activate hotkey101
_poll 30 overlay_shown || fail "pin: no overlay"
_poll 10 dimmed || fail "pin: the overlay never showed the dimmed picture"
drag 500 300 699 449
as_user wtype -M ctrl d -m ctrl
pin_window() { app_windows | grep -m1 -E ' 2[0-9][0-9]x1[0-9][0-9]\+'; }
_poll 10 pin_window || { app_windows >&2; fail "no window of about the pin's size"; }
PIN_ID=$(sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .rect.width == 200) | .id' | head -n1)
sway_ipc "[con_id=$PIN_ID] move position 100 100" >/dev/null
pin_at() { pin_window | grep -q "+$1+$2\$"; }
check "the pin sits at 100,100" _poll 10 pin_at 100 100
pin_drag() { # X1 Y1 X2 Y2: a press on the pin and moves in steps
  local i
  pointer move "$1" "$2"
  pointer press 1
  for i in 1 2 3 4 5 6 7 8; do pointer move $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)); done
  pointer release 1
}
pin_drag 150 150 450 350
check "the drag moves the pin by the pointer's way (300,200)" _poll 10 pin_at 400 300
read -r PW PH PX PY < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
pin_shows_picture() {
  as_user grim -g "$((PX + 1)),$((PY + 1)) $((PW - 2))x$((PH - 2))" "$OUT/pin.png" &&
    same_as_background "$OUT/pin.png" 501 301 198 148
}
check "the moved pin still shows the picture" _poll 10 pin_shows_picture
# A second drag from where the first left it.
pin_drag 420 320 520 340
check "a second drag moves it again" _poll 10 pin_at 500 320

# Ctrl+wheel up over the pin: one step larger.
pointer move 560 380
as_user wtype -M ctrl -s 4000 -m ctrl &
HOLD=$!
sleep 0.5
pointer wheel -1
pin_grown() { read -r GW _ < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+.*/\1 \2/'); [ "${GW:-0}" -gt 200 ]; }
_poll 10 pin_grown; grown=$?
wait "$HOLD"
app_windows >&2
check "Ctrl+wheel enlarges the moved pin" test "$grown" -eq 0
exit 0
