#!/usr/bin/env bash
# Dialogs opened from the capture overlay under a headless sway have the keyboard from the start:
# Ctrl+S opens the save dialog, a typed name and Enter save the selection there without any
# click, and the file holds exactly the background under the selection.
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

overlay_shown() { has_window "^org.snipora.Snipora ${W}x${H}\+0\+0$|^snipora ${W}x${H}\+0\+0$"; }
dimmed() { [ "$(pixel_at 1200 700)" != 3A6EA5 ]; }
# focused_window: "APP_ID WxH+X+Y" of the window that has the keyboard.
focused_window() {
  sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .focused == true)
    | "\(.app_id) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}
dialog_focused() {
  local f
  f=$(focused_window)
  [ -n "$f" ] && ! grep -Eq " ${W}x${H}\+0\+0$" <<<"$f"
}

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
HARNESS_PIDS+=("$!")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

as_user timeout 60 "$APP" gui >"$OUT/gui.out" 2>"$OUT/gui.err" &
GUI=$!
_poll 30 overlay_shown || { app_windows >&2; fail "no overlay"; }
_poll 10 dimmed || fail "the overlay never showed the dimmed picture"
drag 130 95 429 294
as_user wtype -M ctrl s -m ctrl
check "the save dialog has the keyboard" _poll 20 dialog_focused
hlog "focused: $(focused_window)"
# The name field starts with the proposed path, selected: typing replaces it.
as_user wtype -M ctrl a -m ctrl
as_user wtype "$OUT/typed.png"
as_user wtype -k Return
check "the typed name is saved" _poll 20 test -s "$OUT/typed.png"
wait "$GUI"
check "gui exits 0 after the save" test $? -eq 0
check "gui prints nothing for a save it did not ask for" test ! -s "$OUT/gui.out"
check "the file holds the selection" same_as_background "$OUT/typed.png" 130 95 300 200
exit 0
