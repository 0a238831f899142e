#!/usr/bin/env bash
# The tray icon and the launcher: a single click on the launcher opens the overlay about
# 250 ms later, a drag moves it and opens nothing, a capture hotkey saved through the
# launcher's "参数设置" works at once, and "退出软件" → "退出" ends the process with status 0.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
# The tray host comes after the background check (its panel covers part of the root).
start_tray || fail "tray host"
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

# The launcher's top-left corner at start: primary right - 70, bottom - 100 (inclusive edges).
LX=$((W - 1 - 70)) LY=$((H - 1 - 100))
SETTINGS_TITLE='^设置中心 - Snipora v1.3$'

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
launcher_at() { [ "$(launcher_geometry)" = "$1 $2" ]; }
ms() { echo $(($(date +%s%N) / 1000000)); }

# launcher_menu N: right-click the launcher and run its N-th item (1-based) from the keyboard.
launcher_menu() {
  local x y
  read -r x y < <(launcher_geometry) || return 1
  click $((x + 28)) $((y + 28)) 3 || return 1
  settle
  local i
  for ((i = 0; i < $1; i++)); do key Down; done
  key Return
}

# first_run IMAGE COLOUR LEN X Y W H: print "x y" (screen coordinates) where the first
# horizontal run of at least LEN pixels of COLOUR (e.g. #0078D4) starts, row by row, in the
# W x H area at X,Y of IMAGE.
first_run() {
  convert "$1" -crop "${6}x${7}+${4}+${5}" +repage -depth 8 txt:- |
    awk -F'[,: ]+' -v c="$2" -v len="$3" -v ox="$4" -v oy="$5" '
      /^[0-9]/ {
        if ($2 != row || $0 !~ c) { row = $2; n = 0 }
        if ($0 ~ c) { if (n == 0) start = $1; n++; if (n >= len) { print start + ox, $2 + oy; exit } }
      }'
}

start_app
tray_shown() { tray_icon snipora >/dev/null; }
check "the tray icon appears" _poll 5 tray_shown
key Escape
check "Esc hides the first overlay" overlay_gone
check "the launcher shows at the bottom right of the primary screen" _poll 5 launcher_at "$LX" "$LY"

# A single click opens the overlay after the double-click wait.
pointer_to $((LX + 28)) $((LY + 28))
sleep 0.2
t0=$(ms)
xdotool click 1
# On a loaded machine the look itself may come after the wait; only an overlay seen before the
# double-click time is a fault.
if ! overlay_gone 0; then
  early=$(($(ms) - t0))
  [ "$early" -ge 240 ] || fail "an overlay ${early} ms after the click, before the double-click time"
fi
overlay_shown || fail "a click on the launcher opens no overlay"
dt=$(($(ms) - t0))
hlog "overlay after ${dt} ms"
check "the overlay waits for the double-click time (${dt} ms)" test "$dt" -ge 240 -a "$dt" -le 3000
key Escape
check "Esc closes the launcher's capture" overlay_gone
check "the launcher is back" _poll 5 launcher_at "$LX" "$LY"

# A drag moves the launcher and opens nothing.
drag $((LX + 28)) $((LY + 28)) $((LX + 28 - 200)) $((LY + 28 - 150)) 12
sleep 0.6
check "a drag opens no overlay" overlay_gone 0
read -r nx ny < <(launcher_geometry)
hlog "launcher dragged to $nx,$ny"
check "the launcher followed the drag" test $((nx - (LX - 200))) -le 6 -a $((LX - 200 - nx)) -le 6 \
  -a $((ny - (LY - 150))) -le 6 -a $((LY - 150 - ny)) -le 6
LX=$nx LY=$ny

# "参数设置": record Alt+Z as the quick-capture hotkey and save.
launcher_menu 6
DIALOG=$(wait_window "$SETTINGS_TITLE" 5) || fail "参数设置 opens no settings dialog"
check "the settings dialog has the focus" wait_focus "$DIALOG" 5
settle "$DIALOG"
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
DX=$X DY=$Y DW=$WIDTH DH=$HEIGHT
screenshot "$HARNESS_RUN/settings.png"
# The first field border (#ababab, over 100 px long: the shorter button beside the check boxes has one too) from the top is the quick-capture editor's.
read -r ex ey < <(first_run "$HARNESS_RUN/settings.png" '#ABABAB' 100 "$DX" "$DY" "$DW" "$DH")
check "the quick-capture editor is found" test -n "$ex"
hlog "quick-capture editor at $ex,$ey"
click $((ex + 20)) $((ey + 10))
settle
key alt+z
settle
screenshot "$HARNESS_RUN/settings-edited.png"
read -r bx by < <(first_run "$HARNESS_RUN/settings-edited.png" '#0078D4' 100 "$DX" "$DY" "$DW" "$DH")
check "the save button is found" test -n "$bx"
click $((bx + 20)) $((by + 8))
check "保存设置 closes the dialog" wait_no_window "$SETTINGS_TITLE" 5
check "the stored quick-capture hotkey is Alt+Z" \
  grep -qx 'hotkeyCapture=Alt+Z' "$XDG_CONFIG_HOME/vexshot/vexshot.conf"
key alt+z
check "the new hotkey opens the overlay at once" overlay_shown
key Escape
check "Esc closes it" overlay_gone
key alt+x
settle
check "the old hotkey is withdrawn" overlay_gone 0

# "退出软件" → "退出": the process ends with status 0.
launcher_menu 8
check "退出软件 shows the quit box" _poll 5 has_quit_box
check "the quit box has the focus" wait_focus "$(quit_box)" 5
# Buttons: 隐藏 (default, focused), 退出, 取消.
key Tab
key Return
check "退出 ends the process" _poll 20 not app_alive
wait "$APP_PID"
rc=$?
check "exit status 0 (got $rc)" test "$rc" -eq 0
