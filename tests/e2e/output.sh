#!/usr/bin/env bash
# Ctrl+C puts exactly the selected pixels on the clipboard and ends the capture. Ctrl+S into a
# read-only folder shows an error and keeps the overlay; a second Ctrl+S to a writable folder
# writes the PNG of the selection and ends the capture.
source "$(dirname "$0")/common.sh"

RO_DIR=
undo_read_only() {
  [ -n "$RO_DIR" ] || return 0
  chattr -i "$RO_DIR" 2>/dev/null
  chmod 755 "$RO_DIR" 2>/dev/null
}
trap 'rc=$?; undo_read_only; (exit $rc); e2e_end' EXIT

e2e_begin 640 480

# select_region: fresh app, drag 100,80 -> 400,300, overlay focused.
select_region() {
  [ -n "$APP_PID" ] && { kill "$APP_PID"; wait "$APP_PID" 2>/dev/null; }
  start_app
  drag 100 80 400 300 10
  settle
  focus_window "$OVERLAY" || true
}

# save_as PATH: answer the open save dialog with PATH.
save_as() {
  local dialog
  dialog=$(wait_window '保存图片' 10) || return 1
  focus_window "$dialog" || return 1
  key ctrl+a
  type_text "$1"
  settle
  key Return
}

select_region
clipboard_clear
key ctrl+c
size=$(clipboard_png "$HARNESS_RUN/copied.png") || fail "no image on the clipboard"
check "clipboard holds the 301x221 selection" test "$size" = 301x221
check "clipboard pixels are the selected background" compare_region "$HARNESS_RUN/copied.png" "$BG" 100 80 301 221 0
check "copy ends the capture" wait_no_window snipora 5 640 480

select_region
RO_DIR="$HARNESS_RUN/readonly"
mkdir -p "$RO_DIR"
chmod 555 "$RO_DIR"
[ "$(id -u)" = 0 ] && chattr +i "$RO_DIR"
touch "$RO_DIR/probe" 2>/dev/null && fail "could not make a read-only folder"
key ctrl+s
save_as "$RO_DIR/shot.png" || fail "save dialog"
box=$(wait_window '错误' 10) || fail "no error box for a failed save"
settle "$box"
screenshot "$HARNESS_RUN/save-error.png"
check "nothing was written into the read-only folder" test ! -e "$RO_DIR/shot.png"
focus_window "$box" || true
key Return
check "the error box closes" wait_no_window '错误' 5
check "the overlay stays after a failed save" wait_window snipora 3 640 480

OUT="$HARNESS_RUN/saved/shot.png"
mkdir -p "$(dirname "$OUT")"
focus_window "$OVERLAY" || true
key ctrl+s
save_as "$OUT" || fail "second save dialog"
check "the PNG exists" _poll 5 test -s "$OUT"
check "it is a 301x221 PNG" test "$(identify -format '%m %wx%h' "$OUT")" = "PNG 301x221"
check "it holds the selected pixels" compare_region "$OUT" "$BG" 100 80 301 221 0
check "a completed save ends the capture" wait_no_window snipora 5 640 480
check "the process stays" app_alive
