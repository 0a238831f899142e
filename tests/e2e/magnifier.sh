#!/usr/bin/env bash
# Alt+M opens a round 300 x 300 lens centred on the pointer that shows the desktop around it
# enlarged twice; F1 makes the lens square; a right click anywhere closes it. A capture taken
# while it is open leaves it out of the picture.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480

CX=250 CY=200                       # pointer
LX=$((CX - 150)) LY=$((CY - 150))   # lens window's top-left
# The lens shows the 150 x 150 source around the pointer stretched to 300 x 300 (bilinear).
LENS="$HARNESS_RUN/expected-lens.png"
convert "$BG" -crop 150x150+$((CX - 75))+$((CY - 75)) +repage -filter triangle -resize 300x300 \
  -alpha off "PNG24:$LENS" || fail "expected lens image"

# lens_part SHOT X Y W H REF RX RY: the W x H part of SHOT at X,Y (inside the lens window)
# matches REF at RX,RY, allowing for smoothing (up to 1% of pixels off by more than 10%).
lens_part() {
  local crop="$HARNESS_RUN/lens-$2-$3-$RANDOM.png"
  convert "$1" -crop "${4}x${5}+$((LX + $2))+$((LY + $3))" +repage "$crop" || return 1
  compare_region "$crop" "$6" "$7" "$8" "$4" "$5" $(($4 * $5 / 100)) 10 >/dev/null
}
# desktop_part SHOT X Y W H: the W x H part of SHOT at screen X,Y is the plain background.
desktop_part() { crop_cmp "$@" "$BG"; }
lens_at() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "$LX,$LY,300,300" ] || { hlog "lens at $X,$Y ${WIDTH}x$HEIGHT"; return 1; }
}

start_app
key Escape
check "Esc hides the first overlay" wait_no_window snipora 5 640 480
pointer_to "$CX" "$CY"

key alt+m
MAG=$(lens_window) || fail "Alt+M shows no lens"
check "the lens is 300 x 300 and centred on the pointer" lens_at "$MAG"
check "the lens centre shows the desktop enlarged 2x" \
  shot_until "$HARNESS_RUN/round.png" lens_part "$HARNESS_RUN/round.png" 100 100 100 100 "$LENS" 100 100
check "a 1 px shifted picture would not pass" \
  not lens_part "$HARNESS_RUN/round.png" 100 100 100 100 "$LENS" 102 100
# The round lens leaves its window's corners to the desktop below.
check "round lens: top-left corner shows the desktop" \
  desktop_part "$HARNESS_RUN/round.png" $((LX + 3)) $((LY + 3)) 20 20
check "round lens: bottom-right corner shows the desktop" \
  desktop_part "$HARNESS_RUN/round.png" $((LX + 277)) $((LY + 277)) 20 20

key F1
check "square lens: top-left corner shows the lens" \
  shot_until "$HARNESS_RUN/square.png" lens_part "$HARNESS_RUN/square.png" 3 3 20 20 "$LENS" 3 3
check "square lens: bottom-right corner shows the lens" lens_part "$HARNESS_RUN/square.png" 277 277 20 20 "$LENS" 277 277
check "square lens: centre unchanged" lens_part "$HARNESS_RUN/square.png" 100 100 100 100 "$LENS" 100 100

xdotool click 3
check "a right click closes the lens" wait_no_window snipora 5 300 300
check "the process stays" app_alive

# A capture while the lens is open: the lens, which this system shows in screen grabs, stays out of
# the frozen picture, and out of the way of the overlay's toolbar and loupe until the capture ends.
pointer_to "$CX" "$CY"
key alt+m
MAG=$(lens_window) || fail "Alt+M shows no lens for the capture"
check "the lens stands over the pointer" lens_at "$MAG"
key alt+x
check "Alt+X opens the overlay over the lens" wait_window snipora 5 640 480 >/dev/null
check "the lens stays hidden while the overlay is open" not lens_window
drag 60 40 440 360
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/under-lens.png") || fail "no copy with the lens open"
check "the copy is the selection ($size)" test "$size" = 381x321
check "it holds the desktop without the lens" compare_region "$HARNESS_RUN/under-lens.png" "$BG" 60 40 381 321
check "the lens is back after the copy" lens_window >/dev/null
# The command line's whole-desktop picture leaves it out too.
timeout 30 "$SNIPORA_BIN" full --path "$HARNESS_RUN/full-lens.png" >/dev/null 2>&1
check "full with the lens open exits 0" test $? -eq 0
check "its picture is the desktop without the lens" compare_region "$HARNESS_RUN/full-lens.png" "$BG" 0 0 640 480
check "and the lens is back" lens_window >/dev/null
xdotool click 3
check "a right click then closes the lens" wait_no_window snipora 5 300 300

# Alt+M with an overlay open: the lens waits for the capture to end.
key alt+x
check "Alt+X opens the overlay" wait_window snipora 5 640 480 >/dev/null
key alt+m
check "no lens over the overlay" not lens_window
key Escape
check "the lens comes when the capture ends" lens_window >/dev/null
xdotool click 3
check "a right click closes it" wait_no_window snipora 5 300 300
