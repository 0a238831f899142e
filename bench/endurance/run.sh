#!/usr/bin/env bash
# Endurance: COUNT captures through the real binary on a private X server, each with a rectangle,
# an arrow and a pen stroke, one undo and one redo, then Ctrl+C (odd captures) or Ctrl+S into a
# file (even ones: both end a capture). After each capture it records the app's resident memory,
# its open file descriptors and the shared-memory segments it has attached, and at the end prints
# the memory slope (least squares over all but the first tenth, per 100 captures).
#   bench/endurance/run.sh BINARY [COUNT] [CSV]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export SNIPORA_BIN=${1:?usage: run.sh BINARY [COUNT] [CSV]}
COUNT=${2:-1000}
CSV_OUT=${3:-}
# shellcheck source=../../tests/e2e/common.sh
source "$here/../../tests/e2e/common.sh"
e2e_begin 1024 768
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"
CSV="$HARNESS_RUN/endurance.csv"
echo "capture,rss_kb,fds,shm_segments,seconds" >"$CSV"

# summary: the figures over the captures done so far (also when the run is stopped early).
summary() {
  [ -n "$CSV_OUT" ] && cp "$CSV" "$CSV_OUT"
  awk -F, -v n="$(($(wc -l <"$CSV") - 1))" '
    NR == 1 { next }
    { c = $1; if (c == 1) { fd1 = $3; shm1 = $4; rss1 = $2 } last = $0; fdl = $3; shml = $4; rssl = $2; secs = $5 }
    c > n / 10 { k++; sx += c; sy += $2; sxx += c * c; sxy += c * $2 }
    END {
      slope = (k > 1) ? (k * sxy - sx * sy) / (k * sxx - sx * sx) : 0
      printf "captures: %d in %d s\n", c, secs
      printf "resident memory: %.1f MB after the first, %.1f MB after the last\n", rss1 / 1024, rssl / 1024
      printf "memory slope (after the first tenth): %.3f MB per 100 captures\n", slope * 100 / 1024
      printf "file descriptors: %d -> %d; shared-memory segments: %d -> %d\n", fd1, fdl, shm1, shml
    }' "$CSV"
}
trap 'rc=$?; summary; (exit $rc); e2e_end' EXIT
trap 'exit 143' TERM INT

SX=100 SY=80 SR=700 SB=500
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
fds() { find "/proc/$APP_PID/fd" -mindepth 1 -maxdepth 1 | wc -l; }
shm_segments() { grep -c 'SYSV' "/proc/$APP_PID/maps"; }
overlay_up() { wait_window snipora 0 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null 2>&1; }

start_app
# The first capture is started by the launch itself.
left=
start=$SECONDS
for ((i = 1; i <= COUNT; i++)); do
  if (( i > 1 )); then
    key alt+x
    _poll 15 overlay_up || fail "capture $i: no overlay"
  fi
  OVERLAY=$(wait_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H") || fail "capture $i: overlay"
  # The overlay takes the keyboard once it is mapped; the events below then reach it in order,
  # so no pause is needed between them.
  wait_focus "$OVERLAY" 5 || fail "capture $i: the overlay has no focus"
  drag "$SX" "$SY" "$SR" "$SB" 4
  if [ -z "$left" ]; then
    toolbar_found() {
      screenshot "$HARNESS_RUN/toolbar.png" &&
        read -r left _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16))) && [ -n "$left" ]
    }
    _poll 5 toolbar_found || fail "no toolbar"
    left=$((left - 1))
  fi
  by=$((SB + 10 + 2 + 16))
  click "$(button_x "$left" 2)" "$by"; drag 200 150 350 300 3       # rectangle
  click "$(button_x "$left" 5)" "$by"; drag 400 400 550 250 3       # arrow
  click "$(button_x "$left" 1)" "$by"; drag 150 350 300 450 6       # pen
  key ctrl+z ctrl+y
  if (( i % 2 )); then
    key ctrl+c
  else
    key ctrl+s
    dialog=$(wait_window '保存图片' 10) || fail "capture $i: no save dialog"
    focus_window "$dialog" || true
    key ctrl+a
    type_text "$OUT/shot.png"
    key Return
    _poll 10 test -s "$OUT/shot.png" || fail "capture $i: nothing saved"
    rm -f "$OUT/shot.png"
  fi
  _poll 10 not overlay_up || fail "capture $i: the overlay stayed"
  app_alive || fail "capture $i: the app died"
  echo "$i,$(rss_kb),$(fds),$(shm_segments),$((SECONDS - start))" >>"$CSV"
  if (( i % 25 == 0 )); then hlog "$(tail -n1 "$CSV")"; fi
done

