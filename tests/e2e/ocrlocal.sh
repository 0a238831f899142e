#!/usr/bin/env bash
# Recognition with nothing set up: no OCR server address, so the in-process engine reads the
# selection. Fixtures drawn on the desktop (English UI text at 11-14 px on light and dark, a Chinese
# paragraph, a mixed line, a QR code of a URL) are selected in the overlay, recognised with the
# toolbar's OCR button and copied out of the results window; the text must match the truth (character
# accuracy >= 98 % English, >= 95 % Chinese) and the QR payload exactly. The QR code's "打开" hands the
# address to the desktop's URL handler. A language whose data is missing gives a sentence naming the
# package to install.
source "$(dirname "$0")/common.sh"
e2e_begin 1280 800

[ -x "$FIXTURES/ocrscene" ] || fail "build the ocrscene target first (looked in $FIXTURES)"
SCENE="$HARNESS_RUN/scene.png"
"$FIXTURES/ocrscene" scene "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" "$SCENE" >"$HARNESS_RUN/fixtures.txt" ||
  fail "fixture scene"
set_background "$SCENE" || fail "fixture scene shown"

# A stand-in URL handler: Qt opens web addresses with xdg-open from PATH.
mkdir -p "$HARNESS_RUN/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$HARNESS_RUN/opened.txt" >"$HARNESS_RUN/bin/xdg-open"
chmod +x "$HARNESS_RUN/bin/xdg-open"
export PATH="$HARNESS_RUN/bin:$PATH"

# Nothing configured: the settings file holds no OCR server address.
write_settings "floatWindow=false"


# recognise NAME: select fixture NAME in the overlay and press the OCR button.
recognise() {
  local x y w h bx
  read -r x y w h < <(awk -v n="$1" '$1 == n { print $2, $3, $4, $5 }' "$HARNESS_RUN/fixtures.txt")
  [ -n "$h" ] || { hlog "no fixture $1"; return 1; }
  drag "$x" "$y" $((x + w - 1)) $((y + h - 1)) 10
  settle
  shot_until "$HARNESS_RUN/toolbar-$1.png" ocr_button_x "$HARNESS_RUN/toolbar-$1.png" $((y + h - 1)) >/dev/null ||
    { hlog "toolbar not found"; return 1; }
  bx=$(ocr_button_x "$HARNESS_RUN/toolbar-$1.png" $((y + h - 1)))
  click "$bx" $((y + h - 1 + 10 + 2 + 16))
}

# next_capture: open the overlay again with the capture hotkey.
next_capture() {
  key alt+x
  wait_window snipora 10 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" >/dev/null || fail "Alt+X did not open the overlay"
  settle
}

# copy_when_done WINDOW TITLE OUT: "复制全部" stays disabled while recognition runs; press it until the
# window takes it (it copies and closes), then save the clipboard text in OUT.
copy_when_done() {
  local x y h
  read -r x y _ h < <(client_geometry "$1")
  _poll 90 _click_and wait_no_window "$2" 1 $((x + 40)) $((y + h - 18)) || return 1
  # The clipboard is taken over from the test's own placeholder owner: read once it has the text.
  _poll 5 _clipboard_text_to "$3"
}
_clipboard_text_to() { clipboard_text >"$1" && [ -s "$1" ]; }

# _click_and CHECK... X Y: click at X,Y, then run CHECK.
_click_and() {
  local x=${*: -2:1} y=${*: -1}
  click "$x" "$y" && "${@:1:$#-2}"
}

ACCURACY_LOG="$HARNESS_RUN/accuracy.txt"
# text_fixture NAME MINIMUM: recognise NAME, copy the text, compare with the truth.
text_fixture() {
  local name=$1 minimum=$2 window acc
  recognise "$name" || fail "$name: could not start recognition"
  window=$(wait_window '^识别结果$' 10 200 200) || fail "$name: the results window did not appear"
  check "$name: the overlay closes when the window opens" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
  screenshot "$HARNESS_RUN/busy-$name.png"
  # No placeholder owner of the clipboard here: X refuses Snipora the selection when the
  # placeholder's time stamp is later than the last event Snipora saw, and the copy is lost. Each
  # fixture's text differs from the one before, so a copy that did not happen still fails below.
  copy_when_done "$window" '^识别结果$' "$HARNESS_RUN/result-$name.txt" || fail "$name: no result"
  "$FIXTURES/ocrscene" truth "$name" >"$HARNESS_RUN/truth-$name.txt"
  acc=$("$FIXTURES/ocrscene" score "$HARNESS_RUN/truth-$name.txt" "$HARNESS_RUN/result-$name.txt")
  hlog "$name: accuracy $acc % (result: $(cat "$HARNESS_RUN/result-$name.txt"))"
  echo "$name $acc" >>"$ACCURACY_LOG"
  check "$name: accuracy $acc >= $minimum" awk -v a="$acc" -v m="$minimum" 'BEGIN { exit !(a >= m) }'
}

start_app
text_fixture english-light 98
next_capture
text_fixture english-dark 98
next_capture
text_fixture chinese 95
next_capture
text_fixture mixed 95
next_capture
text_fixture prose 97
# Wrapped lines are joined with a space and the two paragraphs stay apart by one empty line.
check "prose: two paragraphs, no line break inside them" \
  test "$(grep -c . "$HARNESS_RUN/result-prose.txt") $(grep -c '^$' "$HARNESS_RUN/result-prose.txt")" = "2 1"
check "prose: no markup in the text" bash -c "! grep -q '<p>' '$HARNESS_RUN/result-prose.txt'"

# The QR code: its payload is listed first, with "复制" and, for a web address, "打开".
next_capture
recognise qr || fail "qr: could not start recognition"
QR=$(wait_window '^识别结果$' 10 200 200) || fail "qr: the results window did not appear"
read -r QX QY QW QH < <(client_geometry "$QR")
clipboard_clear
PAYLOAD=$("$FIXTURES/ocrscene" truth qr)
_poll 60 _click_and clipboard_is "$PAYLOAD" $((QX + QW - 90)) $((QY + 14)) ||
  fail "qr: 复制 did not copy the payload (clipboard: $(clipboard_text))"
hlog "ok: the QR payload is copied exactly"
screenshot "$HARNESS_RUN/qr-window.png"
click $((QX + QW - 30)) $((QY + 14))
check "打开 hands the address to the URL handler" _poll 10 grep -qxF "$PAYLOAD" "$HARNESS_RUN/opened.txt"
check "the window stays open after 打开" wait_window '^识别结果$' 1 200 200 >/dev/null
click $((QX + QW - 40)) $((QY + QH - 18))
check "关闭 closes the window" wait_no_window '^识别结果$' 5

# A language without data: the error names the package.
_stop_pid "$APP_PID"
write_settings "floatWindow=false" "ocrLanguages=eng+fra"
start_app
recognise mixed || fail "missing language: could not start recognition"
ERROR=$(wait_window '^错误提示$' 60 200 200) || fail "missing language: no error window"
clipboard_clear
copy_when_done "$ERROR" '^错误提示$' "$HARNESS_RUN/error.txt" || fail "missing language: could not copy the error"
check "the error names the package" test "$(cat "$HARNESS_RUN/error.txt")" = "未安装语言 fra 的识别数据，请安装软件包 tesseract-ocr-fra。"
check "process stays resident" app_alive
hlog "accuracy: $(tr '\n' ' ' <"$ACCURACY_LOG")"
