#!/usr/bin/env bash
# Snipora under a headless sway whose screen can be read only through a desktop portal that fails
# (a stand-in on the session bus): no black picture and no black overlay, but exit 1 with the
# reason. A portal that refuses: `full` and `gui` fail at once, and the overlay never shows; the
# user sees a message instead. A portal that never answers: the request is closed when Snipora
# gives up. A portal whose question to the user is up (no answer in its permission store): the
# capture waits past its usual time, and goes on once the question is answered.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

WL_NO_PORTAL=1 start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
# The compositor's screen copy is left out: the portal is the only way to the screen.
export SNIPORA_WAYLAND_GRAB=portal

PEER_TOOL="$(dirname "$SNIPORA_BIN")/../tests/e2e/portal_screenshot_peer"
[ -x "$PEER_TOOL" ] || fail "no $PEER_TOOL (built with the tests)"
cp "$PEER_TOOL" "$HARNESS_RUN/bin/"

PEER_LOG="$HARNESS_RUN/peer.log"
PEER_IN="$HARNESS_RUN/peer.in"
mkfifo "$PEER_IN"
chmod 666 "$PEER_IN"
# The stand-in portal, in its first mode. It stays for the whole run: without it the bus would
# start the real portal on the next call. Its reports go to PEER_LOG; peer_say sends a command.
: >"$PEER_LOG"
as_user "$HARNESS_RUN/bin/portal_screenshot_peer" refuse <"$PEER_IN" >>"$PEER_LOG" 2>"$HARNESS_RUN/peer.err" &
HARNESS_PIDS+=("$!")
exec {PEER_W}>"$PEER_IN"
# peer_mode MODE: the stand-in fails that way from now on.
peer_mode() {
  : >"$PEER_LOG"
  peer_say "mode $1"
  peer_wait "^mode $1\$" || fail "the stand-in portal did not take mode $1"
}
peer_say() { echo "$1" >&"$PEER_W"; }
# peer_wait PATTERN [SECONDS]: waits until one of the peer's reports matches.
peer_wait() { _poll "${2:-20}" grep -Eq "$1" "$PEER_LOG"; }
peer_wait '^ready$' || { cat "$HARNESS_RUN/peer.err" >&2; fail "the stand-in portal did not start"; }
# peer_count PATTERN N: waits until N of the peer's reports match.
_peer_has() { [ "$(grep -Ec "$1" "$PEER_LOG")" -ge "$2" ]; }
peer_count() { _poll 20 _peer_has "$1" "$2"; }

overlay_shown() { has_window "^org.snipora.Snipora ${W}x${H}\+0\+0$|^snipora ${W}x${H}\+0\+0$"; }
APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
APP_PID=$!
HARNESS_PIDS+=("$APP_PID")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }
WINDOWS_BEFORE=$(app_windows | wc -l)

# 1. The portal refuses.
as_user timeout 60 "$APP" full --path "$OUT/refused.png" >"$OUT/refused.out" 2>"$OUT/refused.err"
RC=$?
hlog "full said: $(cat "$OUT/refused.err")"
check "full exits 1 when the portal refuses" test "$RC" -eq 1
check "no picture is written" test ! -e "$OUT/refused.png"
check "nothing is printed as a path" test ! -s "$OUT/refused.out"
check "the reason is given" grep -q 'could not be grabbed: the desktop portal refused' "$OUT/refused.err"

# Every window Snipora shows meanwhile, sampled until gui has ended.
as_user timeout 60 "$APP" gui >"$OUT/gui.out" 2>"$OUT/gui.err" &
GUI=$!
: >"$OUT/gui-windows"
while kill -0 "$GUI" 2>/dev/null; do app_windows >>"$OUT/gui-windows"; done
wait "$GUI"
RC=$?
hlog "gui said: $(cat "$OUT/gui.err")"
check "gui exits 1 when the portal refuses" test "$RC" -eq 1
check "gui gives the reason" grep -q 'could not be grabbed: the desktop portal refused' "$OUT/gui.err"
check "no overlay was shown" bash -c "! grep -Eq ' ${W}x${H}\+0\+0$' '$OUT/gui-windows'"
# The message: one more window than before, not the size of the output.
message_shown() { [ "$(app_windows | wc -l)" -gt "$WINDOWS_BEFORE" ] && ! overlay_shown; }
check "a message says why instead" _poll 10 message_shown
hlog "windows with the message: $(app_windows | tr '\n' ';')"
message_gone() { [ "$(app_windows | wc -l)" -le "$WINDOWS_BEFORE" ]; }
check "the message closes itself" _poll 15 message_gone

# 2. The portal never answers: Snipora gives up after its time and closes the request.
peer_mode silent
as_user timeout 60 "$APP" full --path "$OUT/silent.png" >"$OUT/silent.out" 2>"$OUT/silent.err"
RC=$?
hlog "full said: $(cat "$OUT/silent.err")"
check "full exits 1 when the portal never answers" test "$RC" -eq 1
check "no picture is written" test ! -e "$OUT/silent.png"
check "the reason is given" grep -q 'did not answer within 10 s' "$OUT/silent.err"
peer_wait '^screenshot ' 1
REQUEST=$(sed -n 's/^screenshot //p' "$PEER_LOG" | tail -n1)
check "the request is closed when Snipora gives up" peer_wait "^closed ${REQUEST}\$" 5

# 3. The question to the user is up: the capture waits for the answer, however long it takes.
peer_mode ask
cp "$BG" "$OUT/answer.png"
chmod 666 "$OUT/answer.png"
as_user timeout 120 "$APP" full --path "$OUT/asked.png" >"$OUT/asked.out" 2>"$OUT/asked.err" &
FULL=$!
check "the request reaches the portal" peer_wait '^screenshot ' 20
# Past its usual time Snipora reads the permission store; still no answer there, so it waits on.
check "Snipora looks whether a question is up" peer_wait '^lookup$' 30
check "and looks again while it is" peer_count '^lookup$' 4
check "the capture still waits past its usual time" kill -0 "$FULL"
check "the request is not closed while the question is up" bash -c "! grep -q '^closed ' '$PEER_LOG'"
peer_say "answer $OUT/answer.png"
check "the question is answered" peer_wait '^answered '
wait "$FULL"
RC=$?
hlog "full said: $(cat "$OUT/asked.err")"
check "full exits 0 once the question is answered" test "$RC" -eq 0
check "full prints the picture's path" grep -qx "$OUT/asked.png" "$OUT/asked.out"
check "the picture is the screen the portal gave" same_as_background "$OUT/asked.png" 0 0 "$W" "$H"
exit 0
