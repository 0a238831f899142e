#!/usr/bin/env bash
# Long screenshot of a pager whose status line changes as it scrolls (the file name, then ":", then
# "(END)"), the selection right against its scroll bar: wheel down to the end of the document, stop,
# copy from the preview. The picture is the document from its first line to its last, each once,
# with the last status line once at the bottom; the stop panel keeps off the scroll bar.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600

[ -x "$FIXTURES/pagerview" ] || fail "build the pagerview target first (looked in $FIXTURES)"
DOC="$HARNESS_RUN/doc.png"
spawn pagerview "$FIXTURES/pagerview" "$DOC" 20 20
wait_window pagerview-fixture 10 400 200 >/dev/null || fail "pager did not appear"
_poll 5 grep -q '^status' "$HARNESS_RUN/pagerview.log" || fail "pager did not report its viewport"
read -r _ VX VY VW VH < <(grep '^viewport' "$HARNESS_RUN/pagerview.log" | tail -n1)
read -r _ STATUS < <(grep '^status' "$HARNESS_RUN/pagerview.log" | tail -n1)
hlog "pager ${VW}x${VH} at $VX,$VY, status line $STATUS px"
SX=$VX SY=$VY SR=$((VX + VW - 1)) SB=$((VY + VH - 1))

start_app
drag "$SX" "$SY" "$SR" "$SB" 10
settle
key alt+s
check "the overlay hides for the recording" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
PANEL=$(wait_window snipora 5 100 40) || fail "stop panel did not appear"
read -r PX PY PW PH < <(client_geometry "$PANEL")
hlog "panel ${PW}x${PH} at $PX,$PY"
check "the panel keeps off the scroll bar right of the selection" test "$PX" -ge $((SR + 25))

# 90 lines of 17 px, 16 shown, three lines a notch: 25 notches reach the end.
SCROLL_LOG=$HARNESS_RUN/pagerview.log scroll_notches $(((SX + SR) / 2)) $(((SY + SB) / 2)) 27
screenshot "$HARNESS_RUN/recording.png"
click $((PX + PW / 2)) $((PY + PH / 2))
copy_from_preview 10
read -r DW DH < <(identify -format '%w %h\n' "$DOC")
check "the picture is the document and one status line" test "$size" = "${VW}x$((DH + STATUS))"
check "the document, each line once, no status line inside" \
  compare_region "$HARNESS_RUN/clip.png" "$DOC" 0 0 "$VW" "$DH" 0 >/dev/null
convert "$HARNESS_RUN/clip.png" -crop "${VW}x${STATUS}+0+${DH}" +repage "$HARNESS_RUN/clip-status.png"
check "the last status line once at the bottom" \
  compare_region "$HARNESS_RUN/clip-status.png" "${DOC%.png}-end.png" 0 0 "$VW" "$STATUS" 0 >/dev/null
check "process stays resident" app_alive
