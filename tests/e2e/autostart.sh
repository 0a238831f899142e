#!/usr/bin/env bash
# "开机自动启动" as a user meets it: ticked and saved in the settings dialog, it writes an
# autostart entry; started the way a desktop login starts that entry, Snipora comes up resident
# and quiet (launcher, no capture overlay), and a second login start leaves the first alone.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
SETTINGS_TITLE='^设置中心 - Snipora v1.3$'
ENTRY="$XDG_CONFIG_HOME/autostart/vexshot.desktop"

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }

start_app
key Escape
check "Esc hides the first overlay" overlay_gone
_poll 5 launcher_geometry >/dev/null || fail "no launcher"
read -r LX LY < <(launcher_geometry)
click $((LX + 28)) $((LY + 28)) 3
settle
key Down Down Down Down Down Down Return
DIALOG=$(wait_window "$SETTINGS_TITLE" 5) || fail "参数设置 opens no settings dialog"
check "the settings dialog has the focus" wait_focus "$DIALOG" 5
# The first field is "开机自动启动"; Enter saves.
key space
key Return
check "保存设置 closes the dialog" wait_no_window "$SETTINGS_TITLE" 5
check "the autostart entry is written" test -f "$ENTRY"
check "the entry has an icon" grep -qx 'Icon=snipora' "$ENTRY"
EXEC=$(sed -n 's/^Exec=//p' "$ENTRY")
hlog "Exec=$EXEC"
kill "$APP_PID"
check "the first instance ends" _poll 10 not app_alive

# A login runs the Exec line (its quoting is the shell's for this path).
eval "spawn snipora-login $EXEC"
LOGIN_PID=$SPAWNED_PID
check "the login start shows the launcher" _poll 15 launcher_geometry
check "no capture overlay at login" not overlay_shown
check "it stays resident" _alive "$LOGIN_PID"
timeout 10 bash -c "$EXEC" >"$HARNESS_RUN/second.log" 2>&1
check "a second login start exits 0 quietly" test $? -eq 0
check "and opens no overlay" not overlay_shown
check "the first stays" _alive "$LOGIN_PID"
key alt+x
check "its hotkeys work" overlay_shown
key Escape
check "Esc closes the capture" overlay_gone
