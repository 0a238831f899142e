#!/usr/bin/env bash
# Text recognition against servers that misbehave, driven through the toolbar's OCR button:
# - a server that never answers: a busy mark shows on the selection at once, and after the time
#   limit from the settings the error window says the request timed out;
# - a body without end: the transfer is stopped at the size cap and the error says so;
# - a slow answer to a capture given up with Esc never touches the next capture;
# - five clicks during one slow failing request send one request and open one error window.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/ocrpeer" ] || fail "build the ocrpeer target first (looked in $FIXTURES)"

SX=100 SY=80 SR=459 SB=319

# select_and_find_ocr NAME: select the region; print the OCR button's x.
select_and_find_ocr() {
  drag "$SX" "$SY" "$SR" "$SB" 10
  shot_until "$HARNESS_RUN/toolbar-$1.png" ocr_button_x "$HARNESS_RUN/toolbar-$1.png" >/dev/null || return 1
  ocr_button_x "$HARNESS_RUN/toolbar-$1.png"
}

copy_all() {
  local x y h
  read -r x y _ h < <(client_geometry "$1")
  clipboard_clear
  click $((x + 40)) $((y + h - 18))
}

requests() { grep -c '^request POST' "$PEER_LOG"; }
error_windows() { xdotool search --onlyvisible --name '^错误提示$' 2>/dev/null | wc -l; }

# busy_mark_shown IMAGE: the dark busy box sits inside the selection's top-left corner, over a
# spot that is bright red in the background.
busy_mark_shown() {
  local r
  IFS=, read -r r _ < <(pixel "$1" $((SX + 13)) $((SY + 13)))
  (( r < 100 ))
}

# 1. Never answers.
serve_ocr_peer silent
x=$(select_and_find_ocr silent) || fail "toolbar not found"
IFS=, read -r bg_r _ < <(pixel "$BG" $((SX + 13)) $((SY + 13)))
(( bg_r > 200 )) || fail "background is not bright where the busy mark goes ($bg_r)"
click "$x" $((SB + 10 + 2 + 16))
check "a busy mark appears on the selection" shot_until "$HARNESS_RUN/busy.png" busy_mark_shown "$HARNESS_RUN/busy.png"
check "the overlay stays while waiting" wait_window snipora 1 800 600
ERROR=$(wait_window '^错误提示$' 15 200 200) || fail "no error window after the time limit"
settle "$ERROR"
screenshot "$HARNESS_RUN/timeout.png"
copy_all "$ERROR"
check "the error says the request timed out" _poll 3 grep -q '请求超时' <(clipboard_text)
check "the overlay closed with the error" wait_no_window snipora 5 800 600

# 2. A body without end.
serve_ocr_peer endless
x=$(select_and_find_ocr endless) || fail "toolbar not found"
click "$x" $((SB + 10 + 2 + 16))
ERROR=$(wait_window '^错误提示$' 15 200 200) || fail "no error window for an endless answer"
copy_all "$ERROR"
check "the error names the size cap" _poll 3 grep -q '超过 4 MB' <(clipboard_text)
check "the process stays" app_alive

# 3. The answer to a capture given up with Esc arrives during the next capture.
serve_ocr_peer slow:4000
x=$(select_and_find_ocr late) || fail "toolbar not found"
click "$x" $((SB + 10 + 2 + 16))
# On a loaded machine a click can come before the toolbar takes it; a second one is ignored
# while the first request runs.
_poll 5 test "$(requests)" -ge 1 || click "$x" $((SB + 10 + 2 + 16))
_poll 15 test "$(requests)" -ge 1 || fail "no request"
focus_window "$OVERLAY" || true
key Escape
check "Esc ends the capture" wait_no_window snipora 5 800 600
key alt+x
wait_window snipora 10 800 600 >/dev/null || fail "Alt+X did not open the overlay"
settle
drag 200 150 400 300 10
_poll 10 grep -qE '^(answered|client gone)$' "$PEER_LOG" || fail "the slow answer never came due"
settle # what a late answer would do happens within the next event loop turns
screenshot "$HARNESS_RUN/after-late.png"
check "the new capture is still open" wait_window snipora 1 800 600
check "no results window for the abandoned request" not wait_window '^识别结果$' 1
check "the abandoned request was cancelled" grep -q '^client gone$' "$PEER_LOG"

# 4. Five clicks during one slow, failing request.
serve_ocr_peer fail:2000
x=$(select_and_find_ocr five) || fail "toolbar not found"
for _ in 1 2 3 4 5; do click "$x" $((SB + 10 + 2 + 16)); sleep 0.1; done
wait_window '^错误提示$' 10 200 200 >/dev/null || fail "no error window"
sleep 1 # another window would come with its own answer right after the first
check "one request was sent" test "$(requests)" = 1
check "one error window is open" test "$(error_windows)" = 1
check "the process stays" app_alive
