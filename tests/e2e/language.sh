#!/usr/bin/env bash
# The interface language. Under LANG=en_US.UTF-8 the launcher menu, the overlay's context menu, a
# toolbar tool tip, the settings dialog and the quit prompt read in English, at 100 % and 200 %
# with no text cut; under LANG=zh_CN.UTF-8 they keep the Chinese texts; the stored choice "zh"
# wins over an English locale. Texts are read from the screen (window titles, and tesseract on
# screenshots of what a menu or tip added).
source "$(dirname "$0")/common.sh"
e2e_begin 1600 1000
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

# start_in LOCALE [SCALE]: snipora under that locale (no LANGUAGE) and Qt scale factor, overlay up.
start_in() {
  spawn snipora env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" QT_SCALE_FACTOR="${2:-1}" "$SNIPORA_BIN"
  APP_PID=$SPAWNED_PID
  OVERLAY=$(wait_window snipora 15 "$W" "$H") || fail "overlay did not appear ($1)"
  sleep 0.3
}
stop_app() { _stop_pid "$APP_PID"; wait_no_window snipora 5 "$W" "$H"; }

# changed_text BEFORE AFTER OCRLANG OUT: tesseract's reading of the part of the screen that
# changed between the two screenshots (enlarged, grey), into OUT; prints the box.
changed_text() {
  local box
  box=$(convert "$1" "$2" -compose difference -composite -fuzz 2% -trim -format '%wx%h%O' info:) || return 1
  convert "$2" -crop "$box" +repage -colorspace Gray -resize 300% "$4.png" &&
    tesseract "$4.png" "$4" -l "$3" --psm 6 >/dev/null 2>&1 || return 1
  # Chinese comes out with spaces between the characters.
  [ "$3" = eng ] || sed -i 's/ //g' "$4.txt"
  hlog "read in $box: $(tr '\n' '|' <"$4.txt")"
}

# popup_reads BEFORE OCRLANG NAME TEXT...: a screenshot taken until the change from BEFORE reads
# every TEXT whole and no "…" (a cut text).
popup_reads() {
  local before=$1 lang=$2 name=$3; shift 3
  _poll 8 _popup_reads "$before" "$lang" "$name" "$@" || { hlog "$name: wanted $*"; return 1; }
}
_popup_reads() {
  local before=$1 lang=$2 out="$HARNESS_RUN/$3" t; shift 3
  screenshot "$out-shot.png" && changed_text "$before" "$out-shot.png" "$lang" "$out" || return 1
  grep -q '…' "$out.txt" && return 1
  for t in "$@"; do grep -qF -- "$t" "$out.txt" || return 1; done
}

# overlay_menu_reads OCRLANG TEXT...: select a part of the screen, right-click into it.
overlay_menu_reads() {
  local lang=$1; shift
  drag 200 200 700 600 || return 1
  sleep 0.5
  screenshot "$HARNESS_RUN/before-menu.png"
  click 450 400 3 || return 1
  popup_reads "$HARNESS_RUN/before-menu.png" "$lang" "overlay-menu-$lang-$SCALE" "$@" || return 1
  key Escape
}

# tooltip_reads OCRLANG TEXT...: hover the toolbar's first button (below the selection).
tooltip_reads() {
  local lang=$1 shot="$HARNESS_RUN/toolbar.png" y row first; shift
  screenshot "$shot"
  for ((y = 610; y < 700; y += 2)); do row=$(toolbar_row "$shot" "$y"); [ -n "$row" ] && break; done
  [ -n "$row" ] || { hlog "no toolbar below the selection"; return 1; }
  first=${row%% *}
  pointer_to $((first + 14 * SCALE)) $((y + 12 * SCALE)) || return 1
  popup_reads "$shot" "$lang" "tooltip-$lang-$SCALE" "$@"
}

# launcher_menu_reads OCRLANG TEXT...: right-click the launcher.
launcher_menu_reads() {
  local lang=$1 x y id; shift
  read -r id x y < <(sized_window snipora $((56 * SCALE)) $((56 * SCALE))) || { hlog "no launcher"; return 1; }
  screenshot "$HARNESS_RUN/before-launcher.png"
  click $((x + 28 * SCALE)) $((y + 28 * SCALE)) 3 || return 1
  popup_reads "$HARNESS_RUN/before-launcher.png" "$lang" "launcher-menu-$lang-$SCALE" "$@"
}

# window_reads TITLE OCRLANG TEXT...: the window titled TITLE shows every TEXT whole.
window_reads() {
  local title=$1 lang=$2 id x y w h out; shift 2
  id=$(wait_window "^$title\$" 10) || return 1
  sleep 0.5
  read -r x y w h < <(client_geometry "$id")
  out="$HARNESS_RUN/window-$id"
  screenshot "$out-shot.png"
  convert "$out-shot.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -resize 300% "$out.png"
  tesseract "$out.png" "$out" -l "$lang" --psm 6 >/dev/null 2>&1 || return 1
  [ "$lang" = eng ] || sed -i 's/ //g' "$out.txt"
  hlog "window '$title' reads: $(tr '\n' '|' <"$out.txt")"
  grep -q '…' "$out.txt" && return 1
  local t
  for t in "$@"; do grep -qF -- "$t" "$out.txt" || { hlog "missing '$t'"; return 1; }; done
}

# The launcher menu's N-th entry from the keyboard.
launcher_entry() {
  local i; for ((i = 0; i < $1; i++)); do key Down; done; key Return
}

# --- English at 100 % and 200 %
for SCALE in 1 2; do
  start_in en_US.UTF-8 "$SCALE"
  check "English overlay menu ($SCALE x)" overlay_menu_reads eng "Pin to desktop" "Scrolling capture" \
    "Recognize text" "Save image" "Cancel capture"
  check "English tool tip ($SCALE x)" tooltip_reads eng "select and move"
  key Escape
  check "overlay closed" wait_no_window snipora 5 "$W" "$H"
  check "English launcher menu ($SCALE x)" launcher_menu_reads eng "Quick capture" "Full screen" \
    "Free-form" "Magnifier" "Settings" "Hide launcher" "Quit"
  launcher_entry 5
  check "English settings dialog ($SCALE x)" window_reads 'Settings - Snipora v1.3' eng "Start at login" \
    "Floating launcher" "Recognition" "Language:" "Automatic" "applies when Snipora restarts" "Shortcuts" \
    "Quick capture:" "Full screen:" "Free-form:" "Scrolling:" "Clear canvas:" "Close/exit:" "Pen colour:" \
    "Pen width:" "Save settings"
  key Escape
  check "settings closed" wait_no_window '^Settings - Snipora' 5
  check "English launcher menu again ($SCALE x)" launcher_menu_reads eng "Quit"
  launcher_entry 7
  check "English quit prompt ($SCALE x)" window_reads 'Quit Snipora' eng "Do you want to quit Snipora?" \
    "Hide" "Quit" "Cancel"
  stop_app
done

# --- Chinese: the original texts
SCALE=1
start_in zh_CN.UTF-8
check "Chinese overlay menu" overlay_menu_reads chi_sim "钉住截图" "截取长图" "取消截图"
key Escape
check "overlay closed" wait_no_window snipora 5 "$W" "$H"
check "Chinese launcher menu" launcher_menu_reads chi_sim "快速截图" "全屏截图" "参数设置" "退出软件"
launcher_entry 5
check "Chinese settings dialog" window_reads '设置中心 - Sniporav1.3' chi_sim "开机自动启动" "保存设置" "界面语言"
key Escape
check "English locale, Chinese chosen" wait_no_window '^设置中心' 5
check "Chinese launcher menu again" launcher_menu_reads chi_sim "退出软件"
launcher_entry 7
check "Chinese quit prompt" wait_window '^操作提示：$' 10
stop_app

# --- The stored choice wins over the locale, from the next start on.
write_settings 'uiLanguage=zh'
start_in en_US.UTF-8
key Escape
check "overlay closed" wait_no_window snipora 5 "$W" "$H"
check "stored Chinese under an English locale" launcher_menu_reads chi_sim "快速截图" "参数设置"
launcher_entry 5
check "stored Chinese: the settings title" wait_window '^设置中心 - Sniporav1.3$' 10
stop_app
