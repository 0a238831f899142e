#!/usr/bin/env bash
# Snipora reads the screen through KWin's own screenshot interface where KWin offers it (a
# stand-in on the session bus of a headless sway, whose screen copy is left out): `full` writes
# exactly the picture KWin hands over, asked for in the output's own pixels. When KWin refuses
# (the desktop entry did not ask for the interface), `full` fails with KWin's reason instead of
# writing a black picture.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

WL_NO_PORTAL=1 start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
export SNIPORA_WAYLAND_GRAB=kwin

PEER_TOOL="$(dirname "$SNIPORA_BIN")/../tests/e2e/kwin_screenshot_peer"
[ -x "$PEER_TOOL" ] || fail "no $PEER_TOOL (built with the tests)"
cp "$PEER_TOOL" "$HARNESS_RUN/bin/"
PEER_LOG="$HARNESS_RUN/kwin.log"
# What the stand-in KWin hands over: the picture this file names, or "refuse".
CHOICE="$HARNESS_RUN/kwin-choice"
chmod 755 "$HARNESS_RUN"
# A picture unlike the background, larger than a pipe's buffer, so that it can only come from KWin.
PICTURE="$OUT/kwin.png"
convert -size "${W}x${H}" xc:'#207050' -fill '#e0c020' -draw "rectangle 200,150 599,449" \
  -fill '#8030a0' -draw "circle 900,500 900,650" -alpha off "PNG24:$PICTURE"
chmod 644 "$PICTURE"

echo "$PICTURE" >"$CHOICE"
chmod 644 "$CHOICE"
: >"$PEER_LOG"
as_user "$HARNESS_RUN/bin/kwin_screenshot_peer" "$CHOICE" >>"$PEER_LOG" 2>"$HARNESS_RUN/kwin.err" &
HARNESS_PIDS+=("$!")
_poll 20 grep -q '^ready$' "$PEER_LOG" || { cat "$HARNESS_RUN/kwin.err" >&2; fail "the stand-in KWin did not start"; }

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
HARNESS_PIDS+=("$!")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

as_user timeout 60 "$APP" full --path "$OUT/full.png" >"$OUT/full.out" 2>"$OUT/full.err"
RC=$?
hlog "full said: $(cat "$OUT/full.err")"
check "full exits 0" test "$RC" -eq 0
check "KWin is asked for the output in its own pixels" grep -q '^capture HEADLESS-1 native-resolution=true$' "$PEER_LOG"
check "full writes exactly KWin's picture" same_as "$PICTURE" "$OUT/full.png" 0 0 "$W" "$H"

echo refuse >"$CHOICE"
as_user timeout 60 "$APP" full --path "$OUT/refused.png" >"$OUT/refused.out" 2>"$OUT/refused.err"
RC=$?
hlog "full said: $(cat "$OUT/refused.err")"
check "full exits 1 when KWin refuses" test "$RC" -eq 1
check "with KWin's reason" grep -q 'KWin refused the screenshot: The process is not authorized' "$OUT/refused.err"
check "and no picture" test ! -e "$OUT/refused.png"
exit 0
