#!/usr/bin/env bash
# Automatic scrolling end to end: a 10,000 px page in the scrollview fixture, a 360 x 300 region,
# Alt+S, "自动滚动", and the time from the click until the preview opens at the page's end (the
# preview's own wait for the stitching included), then the copied image checked against the page.
# Usage: bench/longshot/autoscroll.sh BUILD_DIR   (e.g. build-rel)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
export SNIPORA_BIN=$build/app/snipora
source "$here/../../tests/e2e/common.sh"
e2e_begin 800 600

PAGE="$HARNESS_RUN/page.png" PAGE_H=10000
spawn scrollview "$FIXTURES/scrollview" "$PAGE" 20 20 440 400 "$PAGE_H"
wait_window scrollview-fixture 10 400 300 >/dev/null || fail "scroll view did not appear"
_poll 5 grep -q '^viewport' "$HARNESS_RUN/scrollview.log" || fail "no viewport"
read -r _ VX VY VW VH < <(grep '^viewport' "$HARNESS_RUN/scrollview.log" | tail -n1)
COL=20 ROW=30 SW=360 SH=300
SX=$((VX + COL)) SY=$((VY + ROW))
start_app
drag "$SX" "$SY" $((SX + SW - 1)) $((SY + SH - 1)) 10
sleep 0.3
key alt+s
PANEL=$(wait_window snipora 5 100 40) || fail "stop panel did not appear"
read -r PX PY PW PH < <(client_geometry "$PANEL")
t0=$(date +%s.%N)
click $((PX + PW / 2)) $((PY + PH * 5 / 6))
PREVIEW=$(wait_window '长截图预览' 300 100 100) || fail "preview did not appear"
t1=$(date +%s.%N)
sleep 0.3
read -r DX DY DW DH < <(client_geometry "$PREVIEW")
screenshot "$HARNESS_RUN/preview.png"
by=$((DY + DH - 5 - 15))
bx=$(convert "$HARNESS_RUN/preview.png" -crop "${DW}x1+${DX}+$by" +repage -depth 8 txt:- |
  awk -F'[,: ]+' '/^[0-9]/ { if ($0 ~ /#FFFFFF/) { print $1; exit } }')
clipboard_clear
click $((DX + bx + 20)) "$by"
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "no image on the clipboard"
FULL=$((PAGE_H - VH + SH))
exact=no
[ "$size" = "${SW}x${FULL}" ] && compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" "$SW" "$FULL" 0 >/dev/null && exact=yes
awk -v a="$t0" -v b="$t1" -v s="$size" -v e="$exact" -v rows=$((FULL - SH)) \
  'BEGIN { printf "autoscroll: %d px scrolled, result %s (exact: %s), click to preview %.2f s\n", rows, s, e, b - a }'
