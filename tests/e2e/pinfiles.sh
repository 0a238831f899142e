#!/usr/bin/env bash
# snipora pin FILE goes through the image limits: a picture larger than the screen opens zoomed to
# fit it; bombs (1-bit, header only, a sliver) and a FIFO are refused at once with a reason, nothing
# allocated, and the instance stays responsive.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
OUT="$HARNESS_RUN/out"
mkdir -p "$OUT"
FIX="$here/../fixtures"

snip() {
  local name=$1; shift
  timeout 60 "$SNIPORA_BIN" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err"
  RC=$?
}
peak_rss_mb() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$APP_PID/status"; }
# pin_windows: the visible snipora windows that are not the 56 x 56 launcher, as "ID WxH+X+Y".
pin_windows() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( WIDTH == 56 && HEIGHT == 56 )) && continue
    echo "$id ${WIDTH}x${HEIGHT}+${X}+${Y}"
  done
}
has_pin() { [ -n "$(pin_windows)" ]; }
no_pin() { [ -z "$(pin_windows)" ]; }
is_colour() { [ "$(pixel "$1" "$2" "$3")" = "$4" ]; }

start_app
key Escape
check "the first capture closes" wait_no_window snipora 5 640 480
base=$(peak_rss_mb)
hlog "peak memory before the pins: ${base} MB"

# A 3000 x 1500 picture, red left half and blue right half, on a 640 x 480 screen.
convert -size 1500x1500 xc:'#ff0000' -size 1500x1500 xc:'#0000ff' +append "PNG24:$OUT/wide.png"
snip wide pin "$OUT/wide.png"
check "pinning a large picture exits 0" test "$RC" -eq 0
check "a pin opens" _poll 10 has_pin
read -r PIN GEOMETRY <<<"$(pin_windows | head -n1)"
hlog "pin $GEOMETRY"
check "the pin fits the screen, zoomed with its aspect kept" test "${GEOMETRY%%+*}" = 640x320
screenshot "$OUT/pinned.png"
read -r PX PY <<<"$(echo "${GEOMETRY#*+}" | tr '+' ' ')"
check "the pin shows the left half" is_colour "$OUT/pinned.png" $((PX + 100)) $((PY + 160)) 255,0,0
check "the pin shows the right half" is_colour "$OUT/pinned.png" $((PX + 540)) $((PY + 160)) 0,0,255
xdotool windowunmap "$PIN"
check "the pin is put away" _poll 5 no_pin

# Bombs: each refused from its header, exit 2 with the reason, no pin.
mkfifo "$OUT/pipe.png"
CASES=(
  "larger than the image limits|$FIX/bomb-100000x100000.png"
  "larger than the image limits|$FIX/header-only-100000x100000.png"
  "larger than the image limits|$FIX/sliver-40000x3.png"
  "pipe.png|$OUT/pipe.png"
)
for row in "${CASES[@]}"; do
  want=${row%%|*} file=${row#*|}
  started=$(date +%s)
  snip bomb pin "$file"
  check "pin $(basename "$file") exits 2" test "$RC" -eq 2
  check "pin $(basename "$file") says: $want" grep -qF -- "$want" "$OUT/bomb.err"
  check "pin $(basename "$file") answers at once" test $(( $(date +%s) - started )) -lt 10
  check "no pin for $(basename "$file")" no_pin
done
peak=$(peak_rss_mb)
hlog "peak memory after the bombs: ${peak} MB"
# The large picture itself takes 18 MB; a decoded bomb would take gigabytes.
check "nothing large was allocated" test $((peak - base)) -lt 150
check "the instance still runs" app_alive
snip after full --path "$OUT/after.png"
check "a capture still works afterwards" test "$RC" -eq 0 -a -s "$OUT/after.png"
