#!/usr/bin/env bash
# Snipora under a headless sway whose desktop answers the hotkeys' bind without binding any (as
# KDE's portal does when it cannot tell which application asks): Snipora says so in its log,
# with what to do instead, and does not offer the same set again and again.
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
: >"$PEER_LOG"
# Its input stays open for the whole run: it ends at the end of its input.
mkfifo "$HARNESS_RUN/peer.in"
as_user "$HARNESS_RUN/bin/portal_shortcuts_peer" --bind-none <"$HARNESS_RUN/peer.in" >>"$PEER_LOG" 2>"$HARNESS_RUN/peer.err" &
HARNESS_PIDS+=("$!")
exec {PEER_W}>"$HARNESS_RUN/peer.in"
_poll 20 grep -q '^ready$' "$PEER_LOG" || fail "the stand-in portal did not start"

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
HARNESS_PIDS+=("$!")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

check "the hotkeys are offered" _poll 20 grep -Eq '^bound [^ ]+ hotkey101 ' "$PEER_LOG"
check "Snipora logs that the desktop bound none" \
  _poll 20 grep -q 'the desktop did not bind the shortcuts (response 0, 0 bound)' "$APP_LOG"
check "and what to do instead" grep -q "bind the commands in the desktop's keyboard settings" "$APP_LOG"
# A capture (its hotkeys are not withdrawn) and its end leave the set as it was: no new session.
as_user timeout 60 "$APP" full --path "$OUT/full.png" >/dev/null 2>&1
check "a capture still works" test -s "$OUT/full.png"
check "the unbound set is offered once" test "$(grep -c '^session ' "$PEER_LOG")" -eq 1

exit 0
