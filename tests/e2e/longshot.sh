#!/usr/bin/env bash
# Long screenshot: select a region over a scrolling window, start with Alt+S, scroll four wheel
# notches (100 px each) while frames are taken, stop with the panel's button and copy from the
# preview: the clipboard holds the scrolled-over part of the page, stitched row for row.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/scrollview" ] || fail "build the scrollview target first (looked in $FIXTURES)"
PAGE="$HARNESS_RUN/page.png"
NOTCHES=4 STEP=100

spawn scrollview "$FIXTURES/scrollview" "$PAGE" 20 20 440 400
wait_window scrollview-fixture 10 400 300 >/dev/null || fail "scroll view did not appear"
_poll 5 grep -q '^viewport' "$HARNESS_RUN/scrollview.log" || fail "scroll view did not report its viewport"
read -r _ VX VY VW VH < <(grep '^viewport' "$HARNESS_RUN/scrollview.log" | tail -n1)
hlog "viewport ${VW}x${VH} at $VX,$VY"

# The selection (inclusive edges) lies inside the viewport, clear of its scroll bar; its top-left
# shows the page at COL,ROW.
COL=20 ROW=30 SW=360 SH=300
SX=$((VX + COL)) SY=$((VY + ROW)) SR=$((VX + COL + SW - 1)) SB=$((VY + ROW + SH - 1))
check "selection fits the viewport" test $((COL + SW)) -le "$VW" -a $((ROW + SH)) -le "$VH"

# screen_shows_page SHOT ROW: the selection's area of SHOT shows the page from row ROW.
screen_shows_page() {
  local crop="$HARNESS_RUN/shows-$2.png"
  convert "$1" -crop "${SW}x${SH}+${SX}+${SY}" +repage "$crop" || return 1
  compare_region "$crop" "$PAGE" "$COL" "$2" "$SW" "$SH" 0 >/dev/null
}

screenshot "$HARNESS_RUN/before.png"
check "the scroll view shows the top of the page" screen_shows_page "$HARNESS_RUN/before.png" "$ROW"

panel_gone() { ! xwininfo -id "$PANEL" 2>/dev/null | grep -q 'IsViewable'; }

start_app
drag "$SX" "$SY" "$SR" "$SB" 10
sleep 0.3
key alt+s
check "the overlay hides for the recording" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
PANEL=$(wait_window snipora 5 100 40) || fail "stop panel did not appear"
read -r PX PY PW PH < <(client_geometry "$PANEL")
hlog "panel ${PW}x${PH} at $PX,$PY"
check "panel 15 px right of the selection, level with its top" test "$PX" -eq $((SR + 15)) -a "$PY" -eq "$SY"

pointer_to $(((SX + SR) / 2)) $(((SY + SB) / 2))
sleep 0.4
for ((i = 0; i < NOTCHES; i++)); do
  xdotool click 5
  sleep 0.4
done
screenshot "$HARNESS_RUN/recording.png"
check "the window below scrolled by $((NOTCHES * STEP)) px" \
  screen_shows_page "$HARNESS_RUN/recording.png" $((ROW + NOTCHES * STEP))

check "the panel lies on the screen" test "$PX" -ge 0 -a $((PX + PW)) -le "$HARNESS_SCREEN_W"
# Label, stop button, automatic-scrolling button from top to bottom: the stop button is in the middle.
click $((PX + PW / 2)) $((PY + PH / 2))
PREVIEW=$(wait_window '长截图预览' 10 100 100) || fail "preview dialog did not appear"
check "the stop panel is gone" _poll 3 panel_gone
sleep 0.3
read -r DX DY DW DH < <(client_geometry "$PREVIEW")
hlog "preview ${DW}x${DH} at $DX,$DY"
screenshot "$HARNESS_RUN/preview.png"

# "复制" is the leftmost of the three white buttons in the bottom row, right-aligned.
copy_button_x() {
  convert "$HARNESS_RUN/preview.png" -crop "${DW}x1+${DX}+$1" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/^[0-9]/ { if ($0 ~ /#FFFFFF/) { print $1; exit } }'
}
by=$((DY + DH - 5 - 15))
bx=$(copy_button_x "$by")
check "preview shows its buttons" test -n "$bx"
clipboard_clear
click $((DX + bx + 20)) "$by"
size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "no image on the clipboard"
hlog "clipboard image $size"
check "copy closes the preview" wait_no_window '长截图预览' 5
check "stitched image is $NOTCHES x $STEP rows taller than the selection" test "$size" = "${SW}x$((SH + NOTCHES * STEP))"
check "stitched image equals the page from the selection's offset" \
  compare_region "$HARNESS_RUN/clip.png" "$PAGE" "$COL" "$ROW" "$SW" $((SH + NOTCHES * STEP)) 0 >/dev/null
check "the launcher is shown again" wait_window snipora 3 56 56 >/dev/null
check "the overlay stays closed" wait_no_window snipora 1 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
check "process stays resident" app_alive
