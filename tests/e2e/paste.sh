#!/usr/bin/env bash
# Ctrl+V with file paths on the clipboard: a picture much larger than the screen lands scaled down,
# wholly inside the selection; 3,000 paths that cannot be read give one warning that counts them.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

# clipboard_set_text FILE: the clipboard holds FILE's text (xclip serves it in the background).
clipboard_set_text() {
  spawn clipboard-text xclip -selection clipboard -i -quiet "$1"
  _poll 3 _clipboard_has UTF8_STRING
}

# green_pixels IMAGE X Y W H: how many pure green pixels the W x H part at X,Y holds.
green_pixels() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fill black +opaque '#00ff00' -fill white -opaque '#00ff00' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

BIG="$HARNESS_RUN/big.png"
convert -size 3000x2400 xc:'#00ff00' "$BIG" || fail "big picture"
printf '%s\n' "$BIG" >"$HARNESS_RUN/one-path.txt"

start_app
drag 100 80 459 319 10 # 360 x 240
settle
clipboard_set_text "$HARNESS_RUN/one-path.txt" || fail "clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
inside() { (( $(green_pixels "$1" 100 80 360 240) > 10000 )); }
check "the picture shows inside the selection" shot_until "$HARNESS_RUN/big-pasted.png" inside "$HARNESS_RUN/big-pasted.png"
total=$(green_pixels "$HARNESS_RUN/big-pasted.png" 0 0 640 480)
within=$(green_pixels "$HARNESS_RUN/big-pasted.png" 100 80 360 240)
check "no part of it is outside the selection ($total vs $within)" test "$total" = "$within"
check "it is scaled down to fit (80 % of 300 x 240)" test "$within" -ge $((230 * 184)) -a "$within" -le $((240 * 192))

# 3,000 unreadable paths.
for i in $(seq 1 3000); do echo "/nonexistent/folder/picture_$i.png"; done >"$HARNESS_RUN/many-paths.txt"
clipboard_set_text "$HARNESS_RUN/many-paths.txt" || fail "clipboard"
focus_window "$OVERLAY" || true
key ctrl+v
BOX=$(wait_window '^错误$' 10) || fail "no warning"
settle "$BOX"
screenshot "$HARNESS_RUN/many-warning.png"
focus_window "$BOX" || true
key Return
check "the warning closes" wait_no_window '^错误$' 5
check "no second warning follows" not wait_window '^错误$' 2
check "the overlay stays" wait_window snipora 3 640 480
check "the process stays" app_alive
