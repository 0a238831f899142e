#!/usr/bin/env bash
# Commands and hotkeys that meet an open dialog of ours: `snipora gui` while the settings dialog
# is open leaves the dialog in front with the keyboard (exit 1, saying why) instead of opening an
# overlay over it, and repeated quit hotkeys ask one question, not one per press.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
SETTINGS_TITLE='^设置中心 - Snipora v1.3$'

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
dialog_shown() { [ -n "$(xdotool search --onlyvisible --name "$SETTINGS_TITLE" 2>/dev/null)" ]; }
quit_boxes() { xdotool search --onlyvisible --name '^操作提示：$' 2>/dev/null | wc -l; }
one_quit_box() { [ "$(quit_boxes)" -eq 1 ]; }

start_app
key Escape
check "Esc hides the first overlay" overlay_gone
_poll 5 launcher_geometry >/dev/null || fail "no launcher"
read -r LX LY < <(launcher_geometry)

# The launcher menu's sixth item: "参数设置".
click $((LX + 28)) $((LY + 28)) 3
settle
key Down Down Down Down Down Down Return
DIALOG=$(wait_window "$SETTINGS_TITLE" 5) || fail "参数设置 opens no settings dialog"
check "the settings dialog has the focus" wait_focus "$DIALOG" 5

timeout 20 "$SNIPORA_BIN" gui >"$HARNESS_RUN/gui.out" 2>"$HARNESS_RUN/gui.err" &
gui=$!
wait "$gui"; RC=$?
check "gui exits 1 while the dialog is open" test "$RC" -eq 1
check "gui names the open dialog" grep -q '设置中心' "$HARNESS_RUN/gui.err"
check "no overlay opens over the dialog" not overlay_shown
check "the dialog keeps the keyboard" wait_focus "$DIALOG" 5
key Escape
check "Esc closes the dialog as the user meant" wait_no_window "$SETTINGS_TITLE" 5
check "and opens no overlay" not overlay_shown

# Three quit hotkeys: one question.
key alt+q
check "the quit question comes" _poll 5 has_quit_box
key alt+q
key alt+q
# the third press has surely been handled once a command after it is answered
"$SNIPORA_BIN" full --path "$HARNESS_RUN/after.png" >/dev/null 2>&1
check "three presses, one question" one_quit_box
# the default answer "隐藏" hides the launcher, nothing else
key Return
check "the question goes" _poll 5 not has_quit_box
check "the process stays resident" app_alive
