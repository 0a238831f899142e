#!/usr/bin/env bash
# The settings dialog as a user meets it from the tray menu: a letter alone typed into a hotkey
# field is refused with a message, Backspace empties a field, and an autostart entry that
# cannot be written (a file where its folder should be) is reported with the dialog kept open and
# autostart stored as off; once the obstacle is gone the same dialog saves a valid entry.
source "$(dirname "$0")/common.sh"
e2e_begin 800 600
start_tray || fail "tray host"
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H
CONF="$XDG_CONFIG_HOME/vexshot/vexshot.conf"
ENTRY="$XDG_CONFIG_HOME/autostart/vexshot.desktop"
SETTINGS_TITLE='^设置中心 - Snipora v1.3$'

overlay_shown() { wait_window snipora 5 "$W" "$H" >/dev/null; }
overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
tray_shown() { tray_icon snipora >/dev/null; }
warning_box() { xdotool search --onlyvisible --name '^操作提示$' 2>/dev/null | head -n1; }
has_warning_box() { [ -n "$(warning_box)" ]; }
dialog_shown() { [ -n "$(xdotool search --onlyvisible --name "$SETTINGS_TITLE" 2>/dev/null)" ]; }
stored() { grep -qx "$1" "$CONF"; }

# first_run IMAGE COLOUR LEN X Y W H: "x y" where the first horizontal run of LEN pixels of COLOUR
# starts, row by row, in the W x H area at X,Y of IMAGE.
first_run() {
  convert "$1" -crop "${6}x${7}+${4}+${5}" +repage -depth 8 txt:- |
    awk -F'[,: ]+' -v c="$2" -v len="$3" -v ox="$4" -v oy="$5" '
      /^[0-9]/ {
        if ($2 != row || $0 !~ c) { row = $2; n = 0 }
        if ($0 ~ c) { if (n == 0) start = $1; n++; if (n >= len) { print start + ox, $2 + oy; exit } }
      }'
}

# tip_below X Y: a small window of ours (the refusal message) opened just below X,Y.
tip_below() {
  local id WINDOW X Y WIDTH HEIGHT SCREEN
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( HEIGHT < 80 && Y >= $2 && Y <= $2 + 40 && X >= $1 - 40 && X <= $1 + 40 )) && return 0
  done
  return 1
}

start_app
check "the tray icon appears" _poll 5 tray_shown
key Escape
check "Esc hides the first overlay" overlay_gone
read -r TX TY < <(tray_icon snipora)

# A file where the autostart folder belongs.
mkdir -p "$XDG_CONFIG_HOME"
: >"$XDG_CONFIG_HOME/autostart"

# Tray menu, sixth item: "设置中心".
click "$TX" "$TY" 3
settle
key Down Down Down Down Down Down Return
DIALOG=$(wait_window "$SETTINGS_TITLE" 5) || fail "设置中心 opens no settings dialog"
check "the settings dialog has the focus" wait_focus "$DIALOG" 5
settle "$DIALOG"
read -r DX DY DW DH < <(client_geometry "$DIALOG")
screenshot "$HARNESS_RUN/dialog.png"
read -r ex ey < <(first_run "$HARNESS_RUN/dialog.png" '#ABABAB' 100 "$DX" "$DY" "$DW" "$DH")
check "the quick-capture field is found" test -n "$ex"
read -r bx by < <(first_run "$HARNESS_RUN/dialog.png" '#0078D4' 100 "$DX" "$DY" "$DW" "$DH")
check "the save button is found" test -n "$bx"

# "k" alone, then the space bar: both refused with a message under the field.
click $((ex + 20)) $((ey + 10))
settle
key k
check "a letter alone shows the refusal message" _poll 3 tip_below "$ex" $((ey + 15))
key space
settle
# Two fields further on (quick, free-form, full-screen): Backspace empties it.
key Tab Tab BackSpace
# Back to the autostart box (free-form, quick, "界面语言", "文字识别…", "按逻辑尺寸输出", launcher box,
# autostart box) and tick it.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
settle
screenshot "$HARNESS_RUN/dialog-edited.png"
click $((bx + 20)) $((by + 8))
check "the failed autostart is reported" _poll 5 has_warning_box
check "the dialog stays open" dialog_shown
check "autostart stored as off" stored 'autoStart=false'
check "no autostart entry" test ! -e "$ENTRY"
check "the refused letter was not stored" stored 'hotkeyCapture=Alt+X'
check "the emptied field was stored empty" stored 'hotkeyFullScreenEdit='
screenshot "$HARNESS_RUN/warning.png"
check "the warning box has the focus" wait_focus "$(warning_box)" 5
key Return
check "the warning box closes" _poll 5 not has_warning_box
check "the dialog is still open" dialog_shown

# The obstacle removed: tick autostart again (the box now shows it off) and save.
rm -f "$XDG_CONFIG_HOME/autostart"
check "the dialog has the focus again" wait_focus "$DIALOG" 5
click $((ex + 20)) $((ey + 10))
# (quick, "界面语言", "文字识别…", "按逻辑尺寸输出", launcher box, autostart box)
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
click $((bx + 20)) $((by + 8))
check "保存设置 now closes the dialog" wait_no_window "$SETTINGS_TITLE" 5
check "autostart stored as on" stored 'autoStart=true'
check "the autostart entry exists" test -f "$ENTRY"
check "the entry is valid ($(desktop-file-validate "$ENTRY" 2>&1))" desktop-file-validate "$ENTRY"

# The hotkeys as saved: the emptied full-screen one does nothing, the kept quick one works.
key alt+a
settle
check "the emptied hotkey opens nothing" overlay_gone 0
key alt+x
check "the quick-capture hotkey still works" overlay_shown
key Escape
check "Esc closes it" overlay_gone
