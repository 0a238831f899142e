#!/usr/bin/env bash
# One instance per user, keyed on the runtime folder: a command starts the instance in the
# background when none runs and reuses it after; a start with another TMPDIR is refused; after
# kill -9 the stale socket and lock are recovered by the next command.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"

LOCK="$XDG_RUNTIME_DIR/snipora.lock"
SOCKET="$XDG_RUNTIME_DIR/snipora.sock"
lock_pid() { tr -dc 0-9 <"$LOCK" 2>/dev/null; }
# adopt: the instance a command started becomes ours to end.
adopt() {
  APP_PID=$(lock_pid)
  [ -n "$APP_PID" ] || fail "the lock names no process"
  HARNESS_PIDS+=("$APP_PID")
}

check "no instance runs yet" test ! -e "$SOCKET"
timeout 60 "$SNIPORA_BIN" region 50,60,200,100 --path "$OUT/first.png" >"$OUT/first.out" 2>"$OUT/first.err"
check "a command with no instance running exits 0" test $? -eq 0
adopt
check "it started the instance" app_alive
check "the picture is right" compare_region "$OUT/first.png" "$BG" 50 60 200 100 0
check "the instance opened no overlay of its own" not wait_window snipora 1 640 480
mode=$(stat -c %a "$SOCKET")
check "the socket is the owner's only ($mode)" test $((8#$mode & 8#077)) -eq 0
check "the runtime folder is private" test "$(stat -c %a "$XDG_RUNTIME_DIR")" = 700

first=$APP_PID
timeout 60 "$SNIPORA_BIN" full --path "$OUT/second.png" >/dev/null 2>&1
check "a second command exits 0" test $? -eq 0
check "and is served by the same instance" test "$(lock_pid)" = "$first"

# Same user and runtime folder, another temp folder: still the same instance.
OTHER_TMP="$HARNESS_RUN/other-tmp"; mkdir -p "$OTHER_TMP"
TMPDIR="$OTHER_TMP" timeout 20 "$SNIPORA_BIN" >"$OUT/second-start.log" 2>&1
check "a plain start with another TMPDIR is refused with status 1" test $? -eq 1
check "the first instance is unaffected" app_alive
check "and still holds the lock" test "$(lock_pid)" = "$first"
TMPDIR="$OTHER_TMP" timeout 60 "$SNIPORA_BIN" region 0,0,10,10 --path "$OUT/other-tmp.png" >/dev/null 2>&1
check "a command with another TMPDIR reaches the same instance" test "$(lock_pid)" = "$first"

# A crash leaves the socket file behind; the next command recovers.
kill -9 "$APP_PID"
_poll 5 not app_alive
check "the dead instance left its socket" test -S "$SOCKET"
timeout 60 "$SNIPORA_BIN" region 100,100,64,48 --raw >"$OUT/after-crash.png" 2>"$OUT/after-crash.err"
check "after kill -9 a command exits 0" test $? -eq 0
adopt
check "a new instance runs" test "$APP_PID" != "$first"
check "it answered with the region" compare_region "$OUT/after-crash.png" "$BG" 100 100 64 48 0

# A plain start after kill -9 works too and shows its first capture.
kill -9 "$APP_PID"
_poll 5 not app_alive
start_app
check "a plain start after kill -9 opens its capture" app_alive
key Escape
check "the capture closes" wait_no_window snipora 5 640 480
timeout 60 "$SNIPORA_BIN" region 0,0,32,32 --path "$OUT/plain.png" >/dev/null 2>&1
check "the plain start serves commands" test "$(lock_pid)" = "$APP_PID"
