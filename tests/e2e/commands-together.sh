#!/usr/bin/env bash
# Commands as scripts use them: ten at once, one cancelled with Ctrl+C during its delay, one
# against a stopped instance, output to a full device, a flood of silent connections, and raw
# requests that the command line would never send.
source "$(dirname "$0")/common.sh"

e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT/many"
SOCKET="$XDG_RUNTIME_DIR/snipora.sock"
LOCK="$XDG_RUNTIME_DIR/snipora.lock"
TOOL="$SNIPORA_SRC/tests/e2e/tools/commandsocket.py"
HOLDER=
trap 'rc=$?; [ -n "$APP_PID" ] && kill -CONT "$APP_PID" 2>/dev/null; (exit $rc); e2e_end' EXIT

# Ten parallel commands with no instance running: one starts it, all are served.
pids=()
for i in $(seq 10); do
  timeout 60 "$SNIPORA_BIN" full --path "$OUT/many/" >"$OUT/many-$i.out" 2>"$OUT/many-$i.err" &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
cat "$OUT"/many-*.err >&2
check "ten parallel commands all exit 0 ($failed failed)" test "$failed" -eq 0
check "and wrote ten pictures" test "$(ls "$OUT/many" | wc -l)" -eq 10
APP_PID=$(tr -dc 0-9 <"$LOCK")
HARNESS_PIDS+=("$APP_PID")
check "the instance runs" app_alive

# A delayed command does not hold up the others.
timeout 60 "$SNIPORA_BIN" full --delay 4000 --path "$OUT/later.png" >/dev/null 2>&1 &
later=$!
timeout 10 "$SNIPORA_BIN" region 0,0,20,20 --path "$OUT/now.png" 2>"$OUT/now.err"
check "a command during another's delay exits 0 at once" test $? -eq 0
check "before the delayed one wrote" test ! -e "$OUT/later.png"
wait "$later"
check "the delayed one exits 0 too" test $? -eq 0
check "and wrote its picture" test -s "$OUT/later.png"

# Ctrl+C during the delay cancels the request: nothing is written.
# connected PID: the command has a connection to the instance (its request is on its way): one of
# its sockets is the peer of one the instance accepted on its socket in the runtime folder. Only
# PID's own descriptors are read (ss -p walks every process and, on a busy machine, could miss a
# short delay between two looks).
connected() {
  local fd link ids=' '
  for fd in /proc/"$1"/fd/*; do
    link=$(readlink "$fd" 2>/dev/null) || continue
    [[ $link == socket:\[*\] ]] && ids+="${link//[^0-9]/} "
  done
  [ "$ids" != ' ' ] || return 1
  ss -xn 2>/dev/null | awk -v dir="$XDG_RUNTIME_DIR/" -v ids="$ids" \
    'index($5, dir) == 1 && index(ids, " " $8 " ") { hit = 1 } END { exit !hit }'
}
# A background job of a script ignores SIGINT unless told otherwise; a terminal's Ctrl+C does not.
env --default-signal=INT "$SNIPORA_BIN" full --delay 2000 --path "$OUT/cancelled.png" >/dev/null 2>&1 &
victim=$!
check "the delayed command reached the instance" _poll 10 connected "$victim"
kill -INT "$victim"
wait "$victim" 2>/dev/null
check "Ctrl+C ended the command" test $? -eq 130
# A command with the same delay sent after the cancel ends after the cancelled one would have.
timeout 30 "$SNIPORA_BIN" full --delay 2000 --path "$OUT/witness.png" >/dev/null 2>&1
check "a later delayed command is served" test -s "$OUT/witness.png"
check "the cancelled command wrote nothing" test ! -e "$OUT/cancelled.png"

# A direct capture while an overlay is open waits for it: the picture never shows the overlay.
timeout 30 "$SNIPORA_BIN" gui >/dev/null 2>&1 &
gui=$!
wait_window snipora 10 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null || fail "gui opened no overlay"
"$SNIPORA_BIN" full --path "$OUT/behind.png" 2>"$OUT/behind.err" &
behind=$!
check "the capture reached the instance" _poll 10 connected "$behind"
check "and waits while the overlay is open" test ! -e "$OUT/behind.png"
key Escape
wait "$gui"
check "Esc ends the gui command with 1" test $? -eq 1
wait "$behind"
check "the waiting capture then exits 0" test $? -eq 0
check "and shows the bare desktop" compare_region "$OUT/behind.png" "$BG" 0 0 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" 0

# A failed write to standard output is a failure with a reason.
timeout 30 "$SNIPORA_BIN" full --raw >/dev/full 2>"$OUT/full.err"
check "full --raw > /dev/full exits 1" test $? -eq 1
check "and says why ($(cat "$OUT/full.err"))" grep -q "cannot write to standard output" "$OUT/full.err"
timeout 30 "$SNIPORA_BIN" full --path "$OUT/" >/dev/full 2>"$OUT/fullpath.err"
check "printing the written name to /dev/full exits 1" test $? -eq 1

# Raw requests are checked by the instance as by the command line.
req() { python3 "$TOOL" request "$SOCKET" "$1"; }
# answer_is STATUS PATTERN: the last answer had this status and its message matches.
answer_is() { jq -e --argjson s "$1" --arg p "$2" '.status == $s and (.message | test($p))' <<<"$answer" >/dev/null; }
base='"freeform":false,"delay":0,"clipboard":false,"pin":false,"raw":false,"screen":-1,"file":"","format":"","fps":0,"duration":0'
answer=$(req "{\"version\":3,\"command\":\"region\",$base,\"region\":[2147483647,0,2147483647,1],\"path\":\"$OUT/o.png\",\"folder\":\"$OUT\"}")
hlog "$answer"
check "a region past int is refused with a reason" answer_is 2 "bad region"
answer=$(req "{\"version\":3,\"command\":\"region\",$base,\"region\":[0,0,10,10],\"path\":\"rel.png\",\"folder\":\"$OUT\"}")
hlog "$answer"
check "a relative name is written in the command's folder" test -s "$OUT/rel.png"
check "and reported there" jq -e --arg p "$OUT/rel.png" '.status == 0 and .path == $p' <<<"$answer"
answer=$(req "{\"version\":3,\"command\":\"region\",$base,\"region\":[0,0,10,10],\"path\":\"$OUT/a.png\\u0000.txt\",\"folder\":\"$OUT\"}")
check "a name with NUL is refused" answer_is 2 "NUL"
check "and nothing is written under the shorter name" test ! -e "$OUT/a.png"
answer=$(req "{\"version\":3,\"command\":\"region\",$base,\"region\":[0,0,10,10],\"path\":\"$OUT/b.bmp\",\"folder\":\"$OUT\"}")
check "a .bmp name is refused" answer_is 2 "must end in .png, .jpg or .jpeg"
check "the instance still runs" app_alive

# A flood of silent connections leaves room for a real command.
coproc FLOOD { python3 "$TOOL" flood "$SOCKET" 1100; }
read -r line <&"${FLOOD[0]}"
check "the flood is open ($line)" test "$line" = open
timeout 30 "$SNIPORA_BIN" region 0,0,20,20 --path "$OUT/flood.png" 2>"$OUT/flood.err"
check "a command during the flood exits 0 ($(cat "$OUT/flood.err"))" test $? -eq 0
eval "exec ${FLOOD[1]}>&-"
wait "$FLOOD_PID" 2>/dev/null
timeout 30 "$SNIPORA_BIN" region 0,0,20,20 --path "$OUT/after-flood.png"
check "and after it" test $? -eq 0

# A stopped instance: the command gives up with a reason instead of waiting for ever.
kill -STOP "$APP_PID"
start=$SECONDS
timeout 60 "$SNIPORA_BIN" full --path "$OUT/stopped.png" 2>"$OUT/stopped.err"
rc=$?
took=$((SECONDS - start))
kill -CONT "$APP_PID"
check "a command to a stopped instance exits 1 (rc $rc after $took s)" test "$rc" -eq 1
check "within a bounded wait" test "$took" -lt 40
check "and says why ($(cat "$OUT/stopped.err"))" grep -q "has not answered" "$OUT/stopped.err"
timeout 30 "$SNIPORA_BIN" full --path "$OUT/resumed.png"
check "the resumed instance serves commands again" test $? -eq 0
