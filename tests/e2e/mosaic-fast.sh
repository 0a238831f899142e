#!/usr/bin/env bash
# A password line covered by quick mosaic strokes (30 px between pointer events) is unreadable in
# the copy: tesseract reads the line before, and nothing of it after.
source "$(dirname "$0")/common.sh"
start_display 800 600 || fail "display"
BG="$HARNESS_RUN/page.png"
# Black text on white, one line, where the selection will be.
convert -size 800x600 xc:white -font DejaVu-Sans -pointsize 28 -fill black \
  -annotate +120+215 'Password: Kx7Qm42Zt9' -alpha off -depth 8 -type TrueColor "PNG24:$BG" || fail "page image"
set_background "$BG" || fail "background shown"
use_private_home

SX=100 SY=150 SR=600 SB=300
button_x() { echo $(($1 + 2 + $2 * 35 + 16)); }
# ocr IMAGE: tesseract's reading, spaces dropped.
ocr() { convert "$1" -scale 200% "$1.big.png" && tesseract "$1.big.png" - --psm 6 2>/dev/null | tr -d ' \n'; }

convert "$BG" -crop "$((SR - SX + 1))x$((SB - SY + 1))+$SX+$SY" +repage "$HARNESS_RUN/before.png"
hlog "before: $(ocr "$HARNESS_RUN/before.png")"
check "the line is readable before" grep -q "Kx7Qm42Zt9" <<<"$(ocr "$HARNESS_RUN/before.png")"

start_app
drag "$SX" "$SY" "$SR" "$SB" 10
shot_until "$HARNESS_RUN/toolbar.png" toolbar_shown "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)) ||
  fail "toolbar did not appear"
read -r left _ < <(toolbar_row "$HARNESS_RUN/toolbar.png" $((SB + 10 + 16)))
left=$((left - 1)) by=$((SB + 10 + 2 + 16))
click "$(button_x "$left" 7)" "$by"   # mosaic

# The stroke along the line's middle, 30 px a step, no pause between events.
pointer_to 110 205
xdotool mousedown 1
for ((x = 140; x <= 560; x += 30)); do xdotool mousemove "$x" 205; done
_poll 2 _pointer_at 530 205
xdotool mouseup 1
# Two more strokes above and below: the default width covers about a third of the line's height.
pointer_to 110 195
xdotool mousedown 1
for ((x = 140; x <= 560; x += 30)); do xdotool mousemove "$x" 195; done
_poll 2 _pointer_at 530 195
xdotool mouseup 1
pointer_to 110 215
xdotool mousedown 1
for ((x = 140; x <= 560; x += 30)); do xdotool mousemove "$x" 215; done
_poll 2 _pointer_at 530 215
xdotool mouseup 1

clipboard_clear
key ctrl+c
clipboard_png "$HARNESS_RUN/clip.png" >/dev/null || fail "no copy"
after=$(ocr "$HARNESS_RUN/clip.png")
hlog "after: $after"
# Nothing of the line is read: at most a few stray characters, never a letter group of it.
letters=$(tr -dc 'A-Za-z0-9' <<<"$after")
check "at most 4 characters read (\"$letters\")" test "${#letters}" -le 4
for part in Pass word Kx7 Qm4 42Z Zt9; do
  check "\"$part\" is unreadable" not grep -qF "$part" <<<"$after"
done
