#!/usr/bin/env bash
# The interface language. Under LANG=en_US.UTF-8 the launcher menu, the overlay's context menu, a
# toolbar tool tip, the settings dialog and the quit prompt read in English, at 100 % and 200 %
# with no text cut; under LANG=zh_CN.UTF-8 they keep the Chinese texts; the stored choice "zh"
# wins over an English locale. (Light text on the dark save button is not read reliably; the
# settings widget test checks it.) Texts are read from the screen (window titles, and tesseract on
# screenshots of what a menu or tip added).
source "$(dirname "$0")/common.sh"
e2e_begin 1600 1000
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

# start_in LOCALE [SCALE]: snipora under that locale (no LANGUAGE) and Qt scale factor, overlay up.
start_in() {
  spawn snipora env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" QT_SCALE_FACTOR="${2:-1}" "$SNIPORA_BIN"
  APP_PID=$SPAWNED_PID
  OVERLAY=$(wait_window snipora 15 "$W" "$H") || fail "overlay did not appear ($1)"
  settle "$OVERLAY"
}
stop_app() { _stop_pid "$APP_PID"; wait_no_window snipora 5 "$W" "$H"; }

# ocr IMAGE OUT OCRLANG: tesseract's reading of IMAGE into OUT.txt, with the spaces taken out
# (Chinese comes out with spaces between the characters, bold English sometimes without them).
ocr() {
  # One thread: its OpenMP team spins and waits on a machine busy with other tests.
  OMP_THREAD_LIMIT=1 tesseract "$1" - -l "$3" --psm 6 2>/dev/null | tr -d ' ' >"$2.txt" && [ "${PIPESTATUS[0]}" = 0 ]
}
# reads OUT.txt TEXT...: every TEXT is there whole (spaces aside) and, apart from them, nothing ends
# in "…" (Qt's mark of a cut text; tesseract may read it as three dots).
reads() {
  local file=$1 t rest; shift
  sed -i 's/\.\.\./…/g' "$file"
  rest=$(cat "$file")
  for t in "$@"; do
    grep -qF -- "${t// /}" "$file" || { hlog "missing '$t'"; return 1; }
    rest=${rest//"${t// /}"/}
  done
  [[ $rest != *…* ]] || { hlog "a cut text in $file"; return 1; }
}

# changed_text BEFORE AFTER OCRLANG OUT: tesseract's reading of the part of the screen that
# changed between the two screenshots (enlarged, grey), into OUT; prints the box.
changed_text() {
  local box
  box=$(convert "$1" "$2" -compose difference -composite -fuzz 2% -trim -format '%wx%h%O' info:) || return 1
  convert "$2" -crop "$box" +repage -colorspace Gray -resize $((300 / SCALE))% "$4.png" &&
    ocr "$4.png" "$4" "$3" || return 1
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
  reads "$out.txt" "$@"
}

# overlay_menu_reads OCRLANG TEXT...: select a part of the screen, right-click into it.
overlay_menu_reads() {
  local lang=$1; shift
  drag 200 200 700 600 || return 1
  settle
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
  _poll 8 _tip_reads "$lang" "$HARNESS_RUN/tooltip-$lang-$SCALE" "$@" || { hlog "tool tip: wanted $*"; return 1; }
}
# The tip is the app's only window lower than 60 px (times the scale).
_tip_reads() {
  local lang=$1 out=$2 id WINDOW X Y WIDTH HEIGHT SCREEN t; shift 2
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    (( HEIGHT < 60 * SCALE && WIDTH > 100 )) || continue
    screenshot "$out-shot.png" || return 1
    convert "$out-shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray -resize $((300 / SCALE))% "$out.png"
    ocr "$out.png" "$out" "$lang" || return 1
    hlog "tip reads: $(tr '\n' '|' <"$out.txt")"
    reads "$out.txt" "$@"
    return
  done
  return 1
}

# launcher_menu_reads OCRLANG TEXT...: right-click the launcher.
launcher_menu_reads() {
  local lang=$1 x y id; shift
  _poll 5 sized_window snipora $((56 * SCALE)) $((56 * SCALE)) >/dev/null || { hlog "no launcher"; return 1; }
  read -r id x y < <(sized_window snipora $((56 * SCALE)) $((56 * SCALE)))
  screenshot "$HARNESS_RUN/before-launcher.png"
  click $((x + 28 * SCALE)) $((y + 28 * SCALE)) 3 || return 1
  popup_reads "$HARNESS_RUN/before-launcher.png" "$lang" "launcher-menu-$lang-$SCALE" "$@"
}

# titled TITLE [TIMEOUT]: print the id of the app's visible window titled TITLE. Read from
# _NET_WM_NAME: the app's locale may not exist on the test machine, and then the legacy WM_NAME
# that xdotool matches cannot hold Chinese.
titled() {
  _poll "${2:-10}" _titled "$1" >/dev/null || { hlog "no window titled '$1'"; return 1; }
  _titled "$1"
}
_titled() {
  local id
  for id in $(xdotool search --onlyvisible --class snipora 2>/dev/null); do
    [ "$(xprop -id "$id" _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ] &&
      { echo "$id"; return 0; }
  done
  return 1
}

# window_reads TITLE OCRLANG TEXT...: the window titled TITLE shows every TEXT whole.
window_reads() {
  local title=$1 lang=$2 id x y w h out; shift 2
  id=$(titled "$title" 20) || return 1
  settle "$id"
  read -r x y w h < <(client_geometry "$id")
  out="$HARNESS_RUN/window-$id"
  screenshot "$out-shot.png"
  convert "$out-shot.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -resize $((300 / SCALE))% "$out.png"
  ocr "$out.png" "$out" "$lang" || return 1
  hlog "window '$title' reads: $(tr '\n' '|' <"$out.txt")"
  reads "$out.txt" "$@"
}

# loupe_text_fits: the loupe's colour panel keeps its text whole: no light text pixel in the panel's
# outermost columns, where a line too long for it is cut. (Logical sizes: the box sits 15 px right
# of and below the pointer, 140 px wide and 80 high, the panel 75 high below it on a dark fill.)
loupe_text_fits() {
  local s=$SCALE shot="$HARNESS_RUN/loupe-$SCALE.png" left top height right
  pointer_to $((300 * s)) $((200 * s)) || return 1
  settle
  screenshot "$shot"
  left=$((315 * s)) top=$((295 * s)) height=$((75 * s)) right=$(((315 + 140) * s))
  _dark "$shot" "$left" "$top" $((4 * s)) "$height" &&
    _dark "$shot" $((right - 4 * s)) "$top" $((4 * s)) "$height" &&
    not _dark "$shot" "$left" "$top" $((140 * s)) "$height" # the text itself is there
}
# _dark SHOT X Y W H: nothing in that part of SHOT is lighter than mid-grey.
_dark() {
  local v
  v=$(convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -format '%[fx:maxima]' info:) || return 1
  awk -v v="$v" 'BEGIN { exit !(v < 0.5) }'
}

# The launcher menu's N-th entry from the keyboard.
launcher_entry() {
  local i; for ((i = 0; i < $1; i++)); do key Down; done; key Return
}

# open_launcher_menu: right-click the launcher and wait for its menu (a new window of the app).
open_launcher_menu() {
  local x y id before
  _poll 5 sized_window snipora $((56 * SCALE)) $((56 * SCALE)) >/dev/null || { hlog "no launcher"; return 1; }
  read -r id x y < <(sized_window snipora $((56 * SCALE)) $((56 * SCALE)))
  before=$(xdotool search --onlyvisible --class snipora | wc -l)
  click $((x + 28 * SCALE)) $((y + 28 * SCALE)) 3 || return 1
  _poll 5 _more_windows "$before"
}
_more_windows() { (( $(xdotool search --onlyvisible --class snipora | wc -l) > $1 )); }

# --- Chinese: the original texts
SCALE=1
start_in zh_CN.UTF-8
check "Chinese overlay menu" overlay_menu_reads chi_sim "钉住截图" "截取长图" "取消截图"
key Escape
check "overlay closed" wait_no_window snipora 5 "$W" "$H"
check "Chinese launcher menu" launcher_menu_reads chi_sim "快速截图" "全屏截图" "参数设置" "退出软件"
launcher_entry 6
check "Chinese settings dialog" window_reads '设置中心 - Snipora v1.3' chi_sim "开机自动启动" "文字识别…" "界面语言" "快捷键设置"
key Escape
check "settings closed" _poll 5 not _titled '设置中心 - Snipora v1.3' 
check "launcher menu opens" open_launcher_menu
launcher_entry 8
check "Chinese quit prompt" titled '操作提示：' 
stop_app

# --- English at 100 % and 200 %
for SCALE in 1 2; do
  start_in en_US.UTF-8 "$SCALE"
  check "English loupe text fits its panel ($SCALE x)" loupe_text_fits
  check "English overlay menu ($SCALE x)" overlay_menu_reads eng "Pin to desktop" "Scrolling capture" \
    "Recognize text" "Save image" "Cancel capture"
  (( SCALE == 1 )) && check "English tool tip" tooltip_reads eng "select and move"
  key Escape
  check "overlay closed" wait_no_window snipora 5 "$W" "$H"
  check "English launcher menu ($SCALE x)" launcher_menu_reads eng "Quick capture" "Full screen" \
    "Free-form" "Magnifier" "Settings" "Hide launcher" "Quit"
  launcher_entry 6
  check "English settings dialog ($SCALE x)" window_reads 'Settings - Snipora v1.3' eng "Start at login" \
    "Floating launcher" "Recognition…" "Language:" "Automatic" "applies when Snipora restarts" "Shortcuts" \
    "Quick capture:" "Full screen:" "Free-form:" "Scrolling:" "Clear canvas:" "Close/exit:" "Pen colour:" \
    "Pen width:" "Snipora is a simple yet powerful screenshot tool."
  key Escape
  check "settings closed" wait_no_window '^Settings - Snipora' 5
  if (( SCALE == 1 )); then
    check "launcher menu opens" open_launcher_menu
    launcher_entry 8
    check "English quit prompt" window_reads 'Quit Snipora' eng "Do you want to quit Snipora?" "Quit" \
      "Cancel"
  fi
  stop_app
done

# --- The stored choice wins over the locale, from the next start on.
SCALE=1
write_settings 'uiLanguage=zh'
start_in en_US.UTF-8
key Escape
check "overlay closed" wait_no_window snipora 5 "$W" "$H"
check "stored Chinese under an English locale" launcher_menu_reads chi_sim "参数设置" "退出软件"
launcher_entry 6
check "stored Chinese: the settings title" titled '设置中心 - Snipora v1.3' 
stop_app
