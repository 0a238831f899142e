#!/usr/bin/env bash
# The built-in translation address is a loopback port any local user can take first. Another
# user's program listening there gets nothing (not the text, not the key) and the error window
# says why; the user's own server there gets the request with the key and the translation shows.
source "$(dirname "$0")/common.sh"

[ "$(id -u)" -eq 0 ] || { hlog "needs root to run a listener as another user"; exit 77; }
command -v runuser >/dev/null || exit 77
OTHER=nobody
e2e_begin 800 600
[ -x "$FIXTURES/ocrpeer" ] || fail "build the ocrpeer target first (looked in $FIXTURES)"
PEERS="$HARNESS_RUN/peers"
mkdir -p "$PEERS" && chmod 777 "$PEERS" "$HARNESS_RUN"
TOOL="$SNIPORA_SRC/tests/e2e/tools/translatepeer.py"
port_free() { ! ss -ltn 2>/dev/null | awk '{ print $4 }' | grep -qx '127.0.0.1:8199\|0.0.0.0:8199\|\*:8199\|\[::\]:8199'; }
port_free || { hlog "port 8199 is taken on this machine"; exit 77; }

spawn ocrpeer "$FIXTURES/ocrpeer" 0 -
_poll 5 grep -q '^listening' "$HARNESS_RUN/ocrpeer.log" || fail "OCR peer did not start"
PORT=$(awk '/^listening/ { print $2; exit }' "$HARNESS_RUN/ocrpeer.log")
# No translation address: the built-in one, and the built-in key.
write_settings "ocrServerUrl=http://127.0.0.1:$PORT/api/tr-run/" "floatWindow=false"

SX=100 SY=80 SR=459 SB=319
# translate: select the region and press the toolbar's translate button (right of OCR).
translate() {
  drag "$SX" "$SY" "$SR" "$SB" 10
  shot_until "$HARNESS_RUN/toolbar-$1.png" toolbar_shown "$HARNESS_RUN/toolbar-$1.png" $((SB + 10 + 16)) || return 1
  local x
  x=$(ocr_button_x "$HARNESS_RUN/toolbar-$1.png") || return 1
  click $((x + 35)) $((SB + 10 + 2 + 16))
}
# copy_all WINDOW: the window's "复制全部", leftmost along its bottom.
copy_all() {
  local x y h
  read -r x y _ h < <(client_geometry "$1")
  clipboard_clear
  click $((x + 40)) $((y + h - 18))
}

# Another user takes the port first.
spawn squatter runuser -u "$OTHER" -- python3 "$TOOL" 8199 "$PEERS/squatter.log"
_poll 10 grep -qs "^listening" "$PEERS/squatter.log" || fail "the other user's listener did not start"
start_app
translate squatted || fail "toolbar not found"
ERROR=$(wait_window '^错误提示$' 15 200 200) || fail "no error window"
settle "$ERROR"
screenshot "$HARNESS_RUN/squatted.png"
copy_all "$ERROR"
check "the error window closes on copy" wait_no_window '^错误提示$' 5
hlog "$(clipboard_text)"
check "it says another user holds the port" grep -q '另一个用户' <(clipboard_text)
check "the other user's listener received nothing" test "$(grep -c '^request' "$PEERS/squatter.log")" -eq 0
_stop_pid "$SPAWNED_PID"
pkill_pid=$(ss -ltnp 2>/dev/null | awk '$4 == "127.0.0.1:8199"' | grep -o 'pid=[0-9]*' | cut -d= -f2 | head -n1)
[ -n "$pkill_pid" ] && kill "$pkill_pid" # runuser's child, started by this test
_poll 10 port_free || fail "the other user's listener is still there"

# The user's own server on the same port.
spawn own python3 "$TOOL" 8199 "$PEERS/own.log"
_poll 10 grep -qs "^listening" "$PEERS/own.log" || fail "own listener did not start"
key alt+x
wait_window snipora 10 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null || fail "Alt+X did not open the overlay"
settle
translate own || fail "toolbar not found"
RESULT=$(wait_window '^翻译结果$' 15 200 200) || fail "no translation window"
check "the own server got detect and translate" test "$(grep -c '^request' "$PEERS/own.log")" -eq 2
check "with the key" grep -q '"api_key": "zrmc205814"' "$PEERS/own.log"
copy_all "$RESULT"
check "the translation shows" grep -q '译文一行' <(clipboard_text)
check "the instance still runs" app_alive
