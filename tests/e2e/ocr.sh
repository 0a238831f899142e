#!/usr/bin/env bash
# Text recognition: the toolbar's OCR button uploads the selection to a loopback OCR server and the
# "识别结果" window shows its lines as laid out; "复制全部" copies that text. With the server gone, the
# error window appears instead; either way the overlay closes.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/ocrpeer" ] || fail "build the ocrpeer target first (looked in $FIXTURES)"
UPLOAD="$HARNESS_RUN/upload.png"

spawn ocrpeer "$FIXTURES/ocrpeer" 0 "$UPLOAD"
PEER_PID=$SPAWNED_PID
_poll 5 grep -q '^listening' "$HARNESS_RUN/ocrpeer.log" || fail "OCR peer did not start"
PORT=$(awk '/^listening/ { print $2; exit }' "$HARNESS_RUN/ocrpeer.log")
write_settings "ocrServerUrl=http://127.0.0.1:$PORT/api/tr-run/"

# The selection, inclusive edges, in screen coordinates.
SX=100 SY=80 SR=459 SB=319

# recognise: select the region and press the toolbar's OCR button.
recognise() {
  drag "$SX" "$SY" "$SR" "$SB" 10
  shot_until "$HARNESS_RUN/toolbar-$1.png" toolbar_shown "$HARNESS_RUN/toolbar-$1.png" $((SB + 10 + 16)) || return 1
  local x
  x=$(ocr_button_x "$HARNESS_RUN/toolbar-$1.png") || return 1
  hlog "OCR button at x=$x"
  click "$x" $((SB + 10 + 2 + 16))
}

# copy_all WINDOW: press the window's "复制全部", the leftmost of the buttons along its bottom.
# (xwininfo: xdotool reports decorated windows shifted by their title bar.)
copy_all() {
  local x y h
  read -r x y _ h < <(client_geometry "$1")
  clipboard_clear
  click $((x + 40)) $((y + h - 18))
}

start_app
recognise ok || fail "toolbar not found"
RESULT=$(wait_window '^识别结果$' 10 200 200) || fail "result window did not appear"
check "the overlay closes" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
check "the launcher is shown again" wait_window snipora 3 56 56 >/dev/null
check "one POST to /api/tr-run/" test "$(grep -c '^request POST /api/tr-run/$' "$HARNESS_RUN/ocrpeer.log")" -eq 1
check "the upload is the selected region" \
  compare_region "$UPLOAD" "$BG" "$SX" "$SY" $((SR - SX + 1)) $((SB - SY + 1)) 0 >/dev/null
check "the upload is no larger than the selection" test "$(identify -format '%wx%h' "$UPLOAD")" = "$((SR - SX + 1))x$((SB - SY + 1))"
settle
screenshot "$HARNESS_RUN/result.png"
copy_all "$RESULT"
check "复制全部 closes the window" wait_no_window '^识别结果$' 5
text=$(clipboard_text)
expected=$'Snipora OCR check.\n第一行\nsecond line'
check "short lines keep their line breaks, without markup" test "$text" = "$expected"

# Server gone: the upload fails.
_stop_pid "$PEER_PID"
key alt+x
wait_window snipora 10 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null || fail "Alt+X did not open the overlay"
settle
recognise down || fail "toolbar not found"
ERROR=$(wait_window '^错误提示$' 10 200 200) || fail "error window did not appear"
check "the overlay closes on the error" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
settle
screenshot "$HARNESS_RUN/error.png"
copy_all "$ERROR"
check "error window closes" wait_no_window '^错误提示$' 5
check "error text" test "$(clipboard_text | head -n 1)" = "识别过程出错，请重新操作！"
# Qt's own part of the reason follows the interface language too.
check "the error says why" grep -q '^原因：网络错误: 连接被拒绝$' <(clipboard_text)
check "process stays resident" app_alive
