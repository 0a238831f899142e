#!/usr/bin/env bash
# Another local user on the same machine: links planted in a shared sticky folder are never
# written through (the named file and the coming seconds' time-stamped names), and a folder
# created first under /tmp does not stop a user without XDG_RUNTIME_DIR from starting Snipora.
source "$(dirname "$0")/common.sh"

OTHER=
OTHER_PIDS=()
two_users_end() {
  local rc=$? pid
  for pid in "${OTHER_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$OTHER" ] && userdel "$OTHER" 2>/dev/null
  [ -n "${SQUAT:-}" ] && rm -rf "$SQUAT"
  (exit $rc)
  e2e_end
}
trap two_users_end EXIT

e2e_begin 640 480
for tool in useradd userdel setpriv; do
  command -v "$tool" >/dev/null || { hlog "SKIP: $tool is missing"; exit 77; }
done
OTHER="snou$$"
useradd --no-create-home --home-dir "$HARNESS_RUN/other" --shell /usr/sbin/nologin --user-group "$OTHER" ||
  { OTHER=; hlog "SKIP: cannot add a second user"; exit 77; }
OTHER_UID=$(id -u "$OTHER")
chmod 755 "$HARNESS_RUN"
mkdir -p "$HARNESS_RUN/other" "$HARNESS_RUN/bin" "$HARNESS_RUN/shared" "$HARNESS_RUN/out"
chown "$OTHER:$OTHER" "$HARNESS_RUN/other"
chmod 1777 "$HARNESS_RUN/shared"
SHARED="$HARNESS_RUN/shared"
OUT="$HARNESS_RUN/out"
# The binary may live where the other user cannot reach it (a root-only checkout).
cp "$SNIPORA_BIN" "$HARNESS_RUN/bin/snipora"
chmod 755 "$HARNESS_RUN/bin/snipora"

# as_other CMD...: CMD as the other user, in a session of its own without XDG_RUNTIME_DIR.
as_other() {
  setpriv --reuid="$OTHER" --regid="$OTHER" --init-groups -- \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$HARNESS_RUN/other" USER="$OTHER" LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
}
snip() {
  local name=$1; shift
  timeout 60 "$SNIPORA_BIN" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err"
  RC=$?
}

start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480

# 1: the other user links shared/shot.png to the user's notes.
printf 'my notes\n' >"$HOME/notes.txt"
as_other ln -s "$HOME/notes.txt" "$SHARED/shot.png" || fail "link planted"
check "the planted link is the other user's" test "$(stat -c %U "$SHARED/shot.png")" = "$OTHER"
snip named full --path "$SHARED/shot.png"
hlog "exit $RC: $(cat "$OUT/named.err")"
check "the capture through another user's link fails" test "$RC" -ne 0
check "it says why" grep -qF "另一个用户的链接" "$OUT/named.err"
check "the notes are untouched" test "$(cat "$HOME/notes.txt")" = "my notes"
check "the link is still the other user's link" test -L "$SHARED/shot.png"

# 2: links under the time-stamped names of the coming seconds, pointing into the user's home.
now=$(date +%s)
for ((t = now; t < now + 8; t++)); do
  stamp=$(date -d "@$t" +%Y%m%d_%H%M%S)
  as_other ln -s "$HOME/planted-$stamp.png" "$SHARED/lumo_$stamp.png"
  as_other ln -s "$HOME/notes.txt" "$SHARED/lumo_${stamp}_2.png"
done
snip folder full --path "$SHARED/"
written=$(cat "$OUT/folder.out")
hlog "exit $RC, wrote $written: $(cat "$OUT/folder.err")"
check "a capture into the shared folder still succeeds" test "$RC" -eq 0
check "it wrote a picture of its own in the shared folder" \
  bash -c "[ -f '$written' ] && [ ! -L '$written' ] && [ \"\$(stat -c %U '$written')\" = root ] && [ \"\$(dirname '$written')\" = '$SHARED' ]"
check "it is a 640x480 PNG" test "$(identify -format '%m %wx%h' "$written")" = "PNG 640x480"
check "nothing was created in the user's home" test -z "$(ls "$HOME" | grep '^planted-')"
check "the notes are still untouched" test "$(cat "$HOME/notes.txt")" = "my notes"

# 3: the other user's start, where XDG_RUNTIME_DIR is unset and /tmp/snipora-UID was created first
# by someone else.
SQUAT="/tmp/snipora-$OTHER_UID"
rm -rf "$SQUAT"
mkdir -m 755 "$SQUAT"
as_other "$HARNESS_RUN/bin/snipora" full --path "$HARNESS_RUN/other/full.png" \
  >"$OUT/other.out" 2>"$OUT/other.err" &
client=$!
OTHER_PIDS+=("$client")
lock="$HARNESS_RUN/other/.cache/snipora-runtime/snipora.lock"
instance_pid() { [ -s "$lock" ] && cat "$lock"; }
# The instance the command started stays resident: its id is in the lock.
_poll 30 instance_pid >/dev/null && OTHER_PIDS+=("$(instance_pid)")
wait "$client"
rc=$?
hlog "other user's command: exit $rc: $(cat "$OUT/other.err")"
check "the other user's command succeeds" test "$rc" -eq 0
check "it wrote the capture" test "$(identify -format '%wx%h' "$HARNESS_RUN/other/full.png")" = 640x480
check "the lock lives in the user's own home, 0700" test "$(stat -c '%a %U' "$(dirname "$lock")")" = "700 $OTHER"
check "the squatted folder was left alone" test -z "$(ls -A "$SQUAT")"
check "the first user's instance still runs" app_alive
