#!/usr/bin/env bash
# Ctrl+S onto a full filesystem (a real tmpfs of a few hundred KB, mounted here, so root only):
# a new file and an existing one both fail with an error box that says the disk is full, the
# overlay stays, nothing is created and the old file keeps its bytes. With room again the same
# overlay saves.
source "$(dirname "$0")/common.sh"

[ "$(id -u)" = 0 ] || { echo "SKIP: mounting a tmpfs needs root"; exit 77; }
MNT=$(mktemp -d /tmp/e2e-fulldisk-mnt.XXXXXX)
mount -t tmpfs -o size=256k tmpfs "$MNT" || { rmdir "$MNT"; echo "SKIP: cannot mount a tmpfs here"; exit 77; }
trap 'rc=$?; umount "$MNT" 2>/dev/null; rmdir "$MNT" 2>/dev/null; (exit $rc); e2e_end' EXIT

e2e_begin 640 480

# fill_disk: take every free block of the tmpfs.
fill_disk() { dd if=/dev/zero of="$MNT/.filler" bs=4k 2>/dev/null; sync; }

save_as() {
  local dialog
  dialog=$(wait_window '保存图片' 10) || return 1
  focus_window "$dialog" || return 1
  key ctrl+a
  type_text "$1"
  settle
  key Return
}

# expect_disk_full_box: an error box (its text is checked by tst_fulldisk); answer it; the
# overlay is still there.
expect_disk_full_box() {
  local box
  box=$(wait_window '^错误$' 10) || fail "no error box for a save onto a full disk"
  settle "$box"
  screenshot "$HARNESS_RUN/error-$1.png"
  focus_window "$box" || true
  key Return
  wait_no_window '^错误$' 5 || fail "the error box stays"
  wait_window snipora 3 640 480 >/dev/null || fail "the overlay closed after a failed save"
}

convert -size 40x30 xc:blue "$MNT/old.png"
OLD_SUM=$(md5sum <"$MNT/old.png")
fill_disk

start_app
drag 100 80 159 139 10 # 60 x 60: its PNG is far below the write buffer, so it all goes at the last flush
settle
focus_window "$OVERLAY" || true

key ctrl+s
save_as "$MNT/new.png" || fail "save dialog"
expect_disk_full_box new
check "no new file was left" test ! -e "$MNT/new.png"
check "no temporary file was left" test "$(find "$MNT" -type f ! -name .filler ! -name old.png | wc -l)" = 0

focus_window "$OVERLAY" || true
key ctrl+s
save_as "$MNT/old.png" || fail "save dialog"
# The dialog asks whether to replace the existing file: a second "保存图片" window. Yes.
two_dialogs() { [ "$(xdotool search --onlyvisible --name '^保存图片$' 2>/dev/null | wc -l)" -ge 2 ]; }
_poll 5 two_dialogs || fail "no question about replacing old.png"
settle
key y
expect_disk_full_box old
check "the old file keeps its bytes" test "$(md5sum <"$MNT/old.png")" = "$OLD_SUM"

rm -f "$MNT/.filler"
focus_window "$OVERLAY" || true
key ctrl+s
save_as "$MNT/new.png" || fail "third save dialog"
check "with room the PNG is written" _poll 5 test -s "$MNT/new.png"
check "it holds the selected pixels" compare_region "$MNT/new.png" "$BG" 100 80 60 60 0
check "a completed save ends the capture" wait_no_window snipora 5 640 480
check "the process stays" app_alive
