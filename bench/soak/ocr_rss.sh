#!/usr/bin/env bash
# The real snipora against hostile loopback OCR servers (50 MB answers, bodies without end, a
# server that never answers, slow answers given up with Esc), round after round through the
# toolbar; prints the app's VmRSS at idle, after each kind and at the end.
# Usage: SNIPORA_BIN=build/app/snipora bench/soak/ocr_rss.sh [ROUNDS]
ROUNDS=${1:-5}
source "$(dirname "$0")/../../tests/e2e/common.sh"
e2e_begin 800 600
SX=100 SY=80 SR=459 SB=319
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$APP_PID/status"; }
ocr_x() {
  screenshot "$HARNESS_RUN/bar.png"
  ocr_button_x "$HARNESS_RUN/bar.png"
}
serve() {
  serve_ocr_peer "$1"
  key Escape
  wait_no_window snipora 5 800 600
  sleep 1
  echo "$1: idle VmRSS $(rss) kB"
}
round() { # round ESC: one capture and OCR click; ESC gives it up at once
  key alt+x
  wait_window snipora 10 800 600 >/dev/null || fail "no overlay"
  sleep 0.3
  drag "$SX" "$SY" "$SR" "$SB" 10
  sleep 0.4
  local x; x=$(ocr_x) || fail "no toolbar"
  click "$x" $((SB + 10 + 2 + 16))
  if [ "$1" = esc ]; then sleep 0.3; key Escape; wait_no_window snipora 5 800 600; return; fi
  local w; w=$(wait_window '^错误提示$' 15 200 200) || fail "no error window"
  focus_window "$w"; key Escape
  wait_no_window '^错误提示$' 5
}
for mode in huge:50 endless silent slow:2000; do
  serve "$mode"
  peak=0
  for ((i = 0; i < ROUNDS; i++)); do
    if [ "$mode" = slow:2000 ]; then round esc; else round wait; fi
    r=$(rss); (( r > peak )) && peak=$r
  done
  sleep 3
  echo "$mode: $ROUNDS rounds, peak after a round $peak kB, 3 s after the last $(rss) kB"
done
