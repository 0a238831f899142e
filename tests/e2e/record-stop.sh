#!/usr/bin/env bash
# Recordings that pause or end other than by their duration: a pause leaves the time paused out
# of the video and of its duration; Ctrl+C on the command stops the recording and keeps a playable
# file; a disk that fills up midway (a real tmpfs, so root only) ends it with a
# message that says so, and what was recorded until then plays.
source "$(dirname "$0")/common.sh"

[ "$(id -u)" = 0 ] || { echo "SKIP: mounting a tmpfs needs root"; exit 77; }
[ -x "$FIXTURES/colorclock" ] && [ -x "$FIXTURES/videoprobe" ] ||
  fail "build the colorclock and videoprobe targets first (looked in $FIXTURES)"
MNT=$(mktemp -d /tmp/e2e-record-stop-mnt.XXXXXX)
mount -t tmpfs -o size=512k tmpfs "$MNT" || { rmdir "$MNT"; echo "SKIP: cannot mount a tmpfs here"; exit 77; }
trap 'rc=$?; umount "$MNT" 2>/dev/null; rmdir "$MNT" 2>/dev/null; (exit $rc); e2e_end' EXIT

e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"
start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480
spawn colorclock "$FIXTURES/colorclock" 100 60 320 240 100
_poll 10 grep -q shown "$HARNESS_RUN/colorclock.log" || fail "the clock window did not show"
panel_shown() { wait_window '^Snipora recording$' 0 >/dev/null 2>&1; }
frames_in() { "$FIXTURES/videoprobe" "$1" | sed -n '1s/.* frames \([0-9]*\)$/\1/p'; }

# Pause for 1.5 s after about 1 s, then resume: 3 s of video, one jump of the clock in it.
# 20 fps, twice the clock's rate: at the same rate a grab's jitter could skip a tick.
"$SNIPORA_BIN" record --region 100,60,320,240 --fps 20 --duration 3 --path "$OUT/paused.mp4" \
  >"$OUT/pause.out" 2>"$OUT/pause.err" &
pid=$!
check "the panel shows for the recording to pause" _poll 10 panel_shown
panel=$(wait_window '^Snipora recording$' 0)
eval "$(xdotool getwindowgeometry --shell "$panel")"
# Pause, Stop and Cancel are the panel's last three buttons, 64 px wide, 4 px apart.
pause_x=$(( X + WIDTH - 4 - 64 - 4 - 64 - 4 - 32 ))
sleep 1 # the user records for a second
click "$pause_x" $(( Y + HEIGHT / 2 ))
sleep 1.5 # and pauses for one and a half
click "$pause_x" $(( Y + HEIGHT / 2 ))
wait "$pid"
check "the paused recording exits 0 ($(cat "$OUT/pause.err"))" test $? -eq 0
"$FIXTURES/videoprobe" "$OUT/paused.mp4" >"$OUT/paused.probe" || fail "the paused recording does not decode"
check "3 s at 20 fps with the pause left out: 60 frames" \
  test "$(sed -n '1s/.* frames \([0-9]*\)$/\1/p' "$OUT/paused.probe")" -ge 59 -a \
  "$(sed -n '1s/.* frames \([0-9]*\)$/\1/p' "$OUT/paused.probe")" -le 61
check "the video's times run on through the pause" awk 'NR > 2 { d = ($1 - last) * 20; if (d < 0.5 || d > 1.5) exit 1 } NR > 1 { last = $1 }' "$OUT/paused.probe"
check "the clock jumps once, by the pause" awk 'NR > 2 { d = $2 - last; if (d >= 10) jumps++; else if (d < 0 || d > 1) exit 1 }
    NR > 1 { last = $2 } END { exit !(jumps == 1) }' "$OUT/paused.probe"

# Ctrl+C (here SIGTERM): the command goes, the recording stops and its file is kept.
"$SNIPORA_BIN" record --region 100,60,320,240 --fps 20 --path "$OUT/interrupted.mp4" \
  >"$OUT/int.out" 2>"$OUT/int.err" &
pid=$!
check "the panel shows" _poll 10 panel_shown
_poll 10 test -s "$OUT/interrupted.mp4" || fail "nothing written while recording"
# A background job ignores SIGINT in a script; SIGTERM ends the command the same way.
kill -TERM "$pid"
wait "$pid"
check "the panel goes when the command is interrupted" wait_no_window '^Snipora recording$' 5
n=$(frames_in "$OUT/interrupted.mp4")
check "the interrupted recording plays (${n:-no} frames)" test "${n:-0}" -ge 1
check "the instance still runs" app_alive

# A full disk: leave 48 KB and record the whole screen with the background's detail.
dd if=/dev/zero of="$MNT/.filler" bs=1k count=$(( $(df -k --output=avail "$MNT" | tail -n1) - 48 )) 2>/dev/null
timeout 60 "$SNIPORA_BIN" record --region 0,0,640,400 --fps 30 --duration 40 --path "$MNT" \
  >"$OUT/full.out" 2>"$OUT/full.err"
rc=$?
hlog "full disk: exit $rc, $(cat "$OUT/full.err")"
check "a full disk ends the recording with exit 1" test "$rc" -eq 1
check "and says the disk is full" grep -q 'the disk is full' "$OUT/full.err"
file=$(cat "$OUT/full.out")
check "and names the file it kept" test -f "$file"
n=$(frames_in "$file")
check "what was recorded plays (${n:-no} frames)" test "${n:-0}" -ge 1
check "the panel is gone" wait_no_window '^Snipora recording$' 5
check "the instance still runs" app_alive
