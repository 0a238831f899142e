#!/usr/bin/env bash
# A start that cannot take its lock says why and opens nothing: a link in place of the lock file, a
# runtime folder that belongs to another user.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"

# start_fails NAME WORDS: a start exits 1 at once, its message holds WORDS, and no overlay opens.
start_fails() {
  timeout 30 "$SNIPORA_BIN" >"$OUT/$1.out" 2>"$OUT/$1.err"
  local rc=$?
  hlog "$1: exit $rc: $(cat "$OUT/$1.err")"
  check "$1: the start fails" test "$rc" -eq 1
  check "$1: it says why" grep -qF -- "$2" "$OUT/$1.err"
  check "$1: no shared-memory message" not grep -q "shared memory" "$OUT/$1.err"
  check "$1: no overlay opened" not wait_window snipora 0 640 480
}

ln -s "$HARNESS_RUN/elsewhere" "$XDG_RUNTIME_DIR/snipora.lock"
start_fails "lock file is a link" "snipora.lock is a link"
check "the link was not followed" test ! -e "$HARNESS_RUN/elsewhere"
rm "$XDG_RUNTIME_DIR/snipora.lock"

if [ "$(id -u)" -eq 0 ]; then
  foreign="$HARNESS_RUN/foreign-runtime"
  mkdir -m 700 "$foreign"
  chown 65534:65534 "$foreign"
  XDG_RUNTIME_DIR="$foreign" start_fails "runtime folder of another user" "cannot start: XDG_RUNTIME_DIR: $foreign is not a folder of this user"
fi

# With the fault gone, the start works.
start_app
check "the overlay opens" app_alive
