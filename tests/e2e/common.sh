# shellcheck shell=bash
# Shared set-up for end-to-end tests: a private X server, a known background and the real
# snipora binary with a private home. Source it, then call e2e_begin W H.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"

SNIPORA_BIN=${SNIPORA_BIN:-$here/../../build/app/snipora}
FIXTURES=$(dirname "$SNIPORA_BIN")/../tests/e2e/tools
E2E_NAME=$(basename "$0" .sh)
HARNESS_RUN=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
APP_PID=
E2E_FAILED=0

e2e_end() {
  local rc=$?
  (( E2E_FAILED )) && rc=1
  if (( rc != 0 )); then
    hlog "FAILED ($rc); windows:"; list_windows >&2 || true
    screenshot "$HARNESS_RUN/final.png" 2>/dev/null && hlog "final screen: $HARNESS_RUN/final.png"
    for f in "$HARNESS_RUN"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  fi
  stop_display
  (( rc == 0 )) && rm -rf "$HARNESS_RUN"
  exit "$rc"
}
trap e2e_end EXIT

fail() { hlog "FAIL: $*"; E2E_FAILED=1; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

# e2e_begin W H [W2 H2]: display W x H (and a second screen W2 x H2 to its right) with openbox
# and the known background at $BG.
e2e_begin() {
  start_display "$@" || fail "display"
  BG="$HARNESS_RUN/background.png"
  make_test_image "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" "$BG" || fail "background image"
  set_background "$BG" || fail "background shown"
  use_private_home
}

# start_app: start snipora (PID in APP_PID) and wait for its overlay over the whole screen.
start_app() {
  spawn snipora "$SNIPORA_BIN"
  APP_PID=$SPAWNED_PID
  OVERLAY=$(wait_window snipora 15 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H") || fail "overlay did not appear"
  settle "$OVERLAY"
}

# dimmed IMAGE OUT: what the overlay shows of IMAGE outside the selection (black, alpha 120).
dimmed() { convert "$1" -fill black -colorize 47.06% -alpha off "PNG24:$2"; }

# pixel IMAGE X Y: print the colour at X,Y as "r,g,b".
pixel() { convert "$1" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$2+$3" info:; }

app_alive() { _alive "$APP_PID"; }

not() { ! "$@"; }

# write_settings LINE...: the app's settings file holds these [General] lines (before a start).
write_settings() {
  mkdir -p "$XDG_CONFIG_HOME/vexshot"
  { echo '[General]'; printf '%s\n' "$@"; } >"$XDG_CONFIG_HOME/vexshot/vexshot.conf"
}

# crop_cmp SHOT X Y W H REF [MAX_AE] [FUZZ]: the W x H part of SHOT at X,Y equals REF there.
crop_cmp() {
  local crop="$HARNESS_RUN/crop-$2-$3-$RANDOM.png"
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$crop" || return 1
  compare_region "$crop" "$6" "$2" "$3" "$4" "$5" "${7:-0}" "${8:-0}" >/dev/null
}

# shot_until OUT CMD...: screenshot into OUT until CMD (which looks at OUT) passes, up to 5 s.
shot_until() { _poll 5 _shot_and "$@"; }
_shot_and() { screenshot "$1" && "${@:2}"; }

# is_red IMAGE X Y: the pixel at X,Y is the pens' red.
is_red() {
  local rgb r g b
  rgb=$(pixel "$1" "$2" "$3")
  IFS=, read -r r g b <<<"$rgb"
  (( r >= 200 && g <= 60 && b <= 60 )) || { hlog "pixel $2,$3 is $rgb, not red"; return 1; }
}

# toolbar_row IMAGE Y: "first last" x of the toolbar's light grey (#F0F0F0) on row Y.
toolbar_row() {
  convert "$1" -crop "${HARNESS_SCREEN_W}x1+0+$2" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/^[0-9]/ && /#F0F0F0/ { if (min == "") min = $1; max = $1 } END { if (min != "") print min, max }'
}

# toolbar_shown IMAGE Y: the toolbar crosses row Y of IMAGE (for shot_until: slow builds paint late).
toolbar_shown() { [ -n "$(toolbar_row "$1" "$2")" ]; }

# sized_window PATTERN W H: print "ID X Y" of the visible PATTERN window of exactly W x H.
sized_window() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( WIDTH == $2 && HEIGHT == $3 )) && { echo "$id $X $Y"; return 0; }
  done
  return 1
}

# launcher_geometry: print "X Y" of the launcher, the 56 x 56 snipora window.
launcher_geometry() {
  local id x y
  read -r id x y < <(sized_window snipora 56 56) && echo "$x $y"
}

# client_geometry ID: "X Y W H" of the window's inside on the screen (xdotool reports decorated
# windows shifted by their title bar).
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print x, y, w, h }'
}

quit_box() { xdotool search --onlyvisible --name '^操作提示：$' 2>/dev/null | head -n1; }
has_quit_box() { [ -n "$(quit_box)" ]; }
clipboard_is() { [ "$(clipboard_text)" = "$1" ]; }

# record_scroll_page: the scroll-view fixture showing the tall page $PAGE ($SCROLL_PAGE_HEIGHT px
# high if set), a selection (inclusive edges SX,SY to SR,SB) inside its viewport whose top-left
# shows the page at COL,ROW, the recording started on it with Alt+S and its stop panel found
# ($PANEL at PX,PY, PW x PH).
# screen_shows_page SHOT ROW then tells whether the selection's area of SHOT shows the page from ROW.
record_scroll_page() {
  # shellcheck disable=SC2086
  spawn scrollview "$FIXTURES/scrollview" "$PAGE" 20 20 440 400 ${SCROLL_PAGE_HEIGHT:-}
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

  start_app
  # A caller's own steps between the start and the selection (the name of a function).
  [ -z "${BEFORE_LONG_SELECTION:-}" ] || "$BEFORE_LONG_SELECTION"
  drag "$SX" "$SY" "$SR" "$SB" 10
  settle
  key alt+s
  check "the overlay hides for the recording" wait_no_window snipora 5 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H"
  PANEL=$(wait_window snipora 5 100 40) || fail "stop panel did not appear"
  read -r PX PY PW PH < <(client_geometry "$PANEL")
  hlog "panel ${PW}x${PH} at $PX,$PY"
  check "panel right of the selection beyond the scroll-bar strip, level with its top" test "$PX" -eq $((SR + 31)) -a "$PY" -eq "$SY"
}

# lens_window: the id of the magnifier's lens, found by its exact 300 x 300 (an overlay of ours is
# larger and would pass for it by size at least).
lens_window() {
  local found
  found=$(_poll 5 sized_window snipora 300 300) || { hlog "no 300 x 300 lens within 5s"; return 1; }
  echo "${found%% *}"
}

# scroll_notches X Y N: N wheel notches down with the pointer at X,Y, each shown by the scroll view
# (or the fixture whose log is $SCROLL_LOG)
# and then taken as a frame of the long screenshot before the next.
scroll_notches() {
  local i shown log=${SCROLL_LOG:-$HARNESS_RUN/scrollview.log}
  pointer_to "$1" "$2"
  wait_frames 2 "$HARNESS_RUN/snipora.log" || hlog "no frame of the page before the first notch"
  for ((i = 0; i < $3; i++)); do
    shown=$(grep -c '^scrolled' "$log")
    xdotool click 5
    _poll 5 _log_has_more "$log" '^scrolled' "$shown" || hlog "the scroll view did not scroll"
    wait_frames 2 "$HARNESS_RUN/snipora.log" || hlog "no frame after notch $((i + 1))"
  done
}

# panel_gone: the long screenshot's stop panel $PANEL is no longer shown.
panel_gone() { ! xwininfo -id "$PANEL" 2>/dev/null | grep -q 'IsViewable'; }

# copy_from_preview SECONDS [SCALE]: waits up to SECONDS for the long-screenshot preview, checks the
# stop panel went with it, presses its "复制" and leaves the clipboard's picture in
# $HARNESS_RUN/clip.png and its size in $size. SCALE is the screen's (margins and buttons grow with it).
copy_from_preview() {
  local preview dx dy dw dh by bx scale=${2:-1}
  preview=$(wait_window '长截图预览' "$1" 100 100) || fail "preview dialog did not appear"
  check "the stop panel is gone" _poll 3 panel_gone
  settle "$preview"
  read -r dx dy dw dh < <(client_geometry "$preview")
  hlog "preview ${dw}x${dh} at $dx,$dy"
  screenshot "$HARNESS_RUN/preview.png"
  # "复制" is the leftmost of the three white buttons in the bottom row, right-aligned.
  by=$((dy + dh - (5 + 15) * scale))
  bx=$(convert "$HARNESS_RUN/preview.png" -crop "${dw}x1+${dx}+${by}" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/^[0-9]/ { if ($0 ~ /#FFFFFF/) { print $1; exit } }')
  check "preview shows its buttons" test -n "$bx"
  clipboard_clear
  click $((dx + bx + 20 * scale)) "$by"
  size=$(clipboard_png "$HARNESS_RUN/clip.png") || fail "no image on the clipboard"
  hlog "clipboard image $size"
  check "copy closes the preview" wait_no_window '长截图预览' 5
}

# ocr_button_x IMAGE [BOTTOM]: centre of the overlay toolbar's OCR button in IMAGE, for a selection
# whose last row is BOTTOM ($SB when not given). The toolbar sits 10 px below the selection, right-
# aligned, light grey #f0f0f0 inside a grey border; the OCR button is the seventh control from the
# right (then translate, long screenshot, save, copy, settings, close), buttons 32 px wide, 3 px apart.
ocr_button_x() {
  local right
  read -r _ right < <(toolbar_row "$1" $((${2:-$SB} + 10 + 16)))
  [ -n "$right" ] && echo $((right + 1 - 2 - 6 * 35 - 16))
}

# serve_ocr_peer MODE: a fresh loopback OCR peer (the ocrpeer fixture) in MODE and a fresh app pointed
# at it with a 3 s time limit; the peer's log is $PEER_LOG.
serve_ocr_peer() {
  [ -n "${PEER_PID:-}" ] && _stop_pid "$PEER_PID"
  [ -n "$APP_PID" ] && { _stop_pid "$APP_PID"; APP_PID=; }
  PEER_LOG="$HARNESS_RUN/ocrpeer-${1//[^a-z0-9]/-}.log"
  "$FIXTURES/ocrpeer" 0 - "$1" >"$PEER_LOG" 2>&1 &
  PEER_PID=$!
  HARNESS_PIDS+=("$PEER_PID") # the last peer outlived its test run
  _poll 5 grep -q '^listening' "$PEER_LOG" || fail "OCR peer did not start"
  write_settings "ocrServerUrl=http://127.0.0.1:$(awk '/^listening/ { print $2; exit }' "$PEER_LOG")/api/tr-run/" \
    "serviceTimeout=3"
  start_app
}
