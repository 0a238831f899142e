#!/usr/bin/env bash
# Snipora started as a compositor's key binding starts it: a Wayland display in the environment,
# but neither QT_QPA_PLATFORM nor XDG_SESSION_TYPE (nor an X display). A command that has to start
# the instance and cannot says why on its own standard error, at once. One that can gets an
# instance on Wayland. `snipora screen` without a number then takes the primary output, not the
# one where the pointer last crossed a Snipora window.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

export WL_SECOND_OUTPUT="800x600 1"
WL_NO_PORTAL=1 start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
export SNIPORA_WAYLAND_GRAB=screencopy
# as_bound CMD...: as a key binding of the compositor runs it.
as_bound() { as_user env -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u DISPLAY "$@"; }

# 1. No display that works: the instance cannot start, and the command says why without waiting
# out its start time.
START=$SECONDS
as_bound WAYLAND_DISPLAY=wayland-nowhere timeout 60 "$APP" full --path "$OUT/none.png" \
  >"$OUT/none.out" 2>"$OUT/none.err"
RC=$?
hlog "full said: $(head -c 600 "$OUT/none.err")"
check "full exits 1 when the instance cannot start" test "$RC" -eq 1
check "it says the instance ended while starting" grep -q 'Snipora ended while starting' "$OUT/none.err"
check "with the instance's own words" grep -q 'platform plugin' "$OUT/none.err"
check "at once, not after the start time" test $((SECONDS - START)) -lt 15
check "no picture is written" test ! -e "$OUT/none.png"

# 2. The key binding's environment: the instance the command starts runs on Wayland, so the
# compositor reads the screen for it. The compositor draws its pointer into the copy: it rests on
# the second output, out of the way.
pointer move $((W + 799)) 599
as_bound timeout 60 "$APP" full --path "$OUT/full.png" >"$OUT/full.out" 2>"$OUT/full.err"
RC=$?
hlog "full said: $(cat "$OUT/full.err")"
check "full exits 0" test "$RC" -eq 0
check "full holds both outputs" test "$(identify -format '%wx%h' "$OUT/full.png")" = "$((W + 800))x${H}"
convert "$OUT/full.png" -crop "${W}x${H}+0+0" +repage "$OUT/full-first.png"
check "its first output is the background" same_as_background "$OUT/full-first.png" 0 0 "$W" "$H"
# Qt's Wayland windows carry the desktop entry's name as their app id.
check "the instance's windows are Wayland windows of Snipora" _poll 10 has_window '^(org\.snipora\.Snipora|snipora) '

# 3. The pointer last crossed a Snipora window on the second output; `screen` still means the
# primary output: on Wayland the pointer is not known outside our windows.
covered_second() { has_window " 800x600\+${W}\+0$"; }
as_bound timeout 60 "$APP" gui >"$OUT/gui.out" 2>"$OUT/gui.err" &
GUI=$!
check "a capture covers the second output" _poll 30 covered_second
pointer move $((W + 400)) 300
pointer move $((W + 410)) 310
overlay_second() {
  sway_ipc -t get_tree -r | jq -e '[.. | objects | select(.pid? != null and .visible == true and .focused == true)
    | "\(.rect.width)x\(.rect.height)+\(.rect.x)"] | index("800x600+'"$W"'") != null' >/dev/null
}
check "the overlay follows the pointer there" _poll 10 overlay_second
as_user wtype -k Escape
wait "$GUI"
check "gui exits 1 when cancelled" test $? -eq 1
nothing_covered() { ! covered_second && ! has_window " ${W}x${H}\+0\+0$"; }
check "the capture has ended" _poll 10 nothing_covered
as_bound timeout 60 "$APP" screen --path "$OUT/screen.png" >"$OUT/screen.out" 2>"$OUT/screen.err"
RC=$?
hlog "screen said: $(cat "$OUT/screen.err")"
check "screen exits 0" test "$RC" -eq 0
check "screen takes the primary output" test "$(identify -format '%wx%h' "$OUT/screen.png")" = "${W}x${H}"
check "which shows the background" same_as_background "$OUT/screen.png" 0 0 "$W" "$H"
as_bound "$APP" screen --help >"$OUT/help.txt"
check "the help says what screen takes on Wayland" grep -q 'On Wayland' "$OUT/help.txt"
exit 0
