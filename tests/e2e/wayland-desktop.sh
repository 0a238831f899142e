#!/usr/bin/env bash
# Snipora on Qt's Wayland platform under a headless sway, with a desktop that offers global
# shortcuts through the portal's GlobalShortcuts interface (a stand-in on the session bus, since
# Debian's portal has no such backend for wlroots): Snipora offers its hotkeys there with their
# preferred combinations and names, and an activation opens the capture overlay whose copy is the
# background. Then a pin is dragged by the compositor (no global pointer on Wayland) and still
# zooms.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

WL_NO_PORTAL=1 start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
export SNIPORA_WAYLAND_GRAB=screencopy

PEER_TOOL="$(dirname "$SNIPORA_BIN")/../tests/e2e/portal_shortcuts_peer"
[ -x "$PEER_TOOL" ] || fail "no $PEER_TOOL (built with the tests)"
cp "$PEER_TOOL" "$HARNESS_RUN/bin/"
PEER_LOG="$HARNESS_RUN/peer.log"
coproc PEER { as_user "$HARNESS_RUN/bin/portal_shortcuts_peer" 2>"$HARNESS_RUN/peer.err"; }
HARNESS_PIDS+=("$PEER_PID")
: >"$PEER_LOG"
# peer_wait PATTERN: reads the peer's reports (kept in PEER_LOG) until one matches.
peer_wait() {
  local line
  grep -Eq "$1" "$PEER_LOG" && return 0
  while read -r -t 20 line <&"${PEER[0]}"; do
    echo "$line" >>"$PEER_LOG"
    [[ $line =~ $1 ]] && return 0
  done
  return 1
}
check "the stand-in portal owns the portal's name" peer_wait '^ready$'

overlay_shown() { has_window "^org.snipora.Snipora ${W}x${H}\+0\+0$|^snipora ${W}x${H}\+0\+0$"; }
overlay_gone() { ! overlay_shown; }
dimmed() { [ "$(pixel_at 1200 700)" != 3A6EA5 ]; }

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
APP_PID=$!
HARNESS_PIDS+=("$APP_PID")
_poll 20 has_window . || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

# 1. The hotkeys go to the desktop as one set, each with its default combination and its name (in
# English: the session's language is C).
check "Snipora names itself to the portal" peer_wait '^registered org\.snipora\.Snipora$'
check "the capture hotkey is offered as Alt+X" peer_wait '^bound [^ ]+ hotkey101 ALT\+x Quick capture$'
for expected in 'hotkey107 ALT\+a Full-screen capture' 'hotkey102 CTRL\+ALT\+x Free-form capture' 'hotkey104 ALT\+q Close/exit' \
  'hotkey105 ALT\+d Clear canvas' 'hotkey106 ALT\+s Scrolling capture'; do
  check "offered: $expected" peer_wait "^bound [^ ]+ $expected\$"
done
check "the magnifier's hotkey is not offered (no global pointer)" \
  bash -c "! grep -q ' hotkey108 ' '$PEER_LOG'"
check "one session, bound once" test "$(grep -c '^session ' "$PEER_LOG")" -eq 1
check "the desktop's answer counts as bound" bash -c "! grep -q 'did not bind' '$APP_LOG'"

# 2. The desktop reports the shortcut: the overlay opens, and its copy is the background.
activate() {
  echo "activate $1" >&"${PEER[1]}"
  peer_wait "^activated $1\$"
}
check "the desktop activates the capture shortcut" activate hotkey101
_poll 30 overlay_shown || { app_windows >&2; cat "$APP_LOG" >&2; fail "no overlay after the shortcut"; }
hlog "ok: the shortcut opens the full-screen overlay"
_poll 10 dimmed || fail "the overlay never showed the dimmed picture"
drag 120 90 450 330
as_user wtype -M ctrl c -m ctrl
check "the overlay closes after the copy" _poll 20 overlay_gone
check "the clipboard holds an image" _poll 10 clipboard_png "$OUT/hotkey.png"
check "the copy equals the background under the selection" \
  same_as_background "$OUT/hotkey.png" 120 90 331 241
# A shortcut of another session, or a name that is not ours, does nothing.
check "an unknown shortcut is reported" activate hotkey999
sleep 1 # nothing should appear; there is no event to poll for
check "an unknown shortcut opens nothing" overlay_gone

# 3. A pin: dragged by the compositor, then zoomed with Ctrl+wheel.
activate hotkey101
_poll 30 overlay_shown || fail "pin: no overlay"
_poll 10 dimmed || fail "pin: the overlay never showed the dimmed picture"
drag 500 300 699 449
as_user wtype -M ctrl d -m ctrl
pin_window() { app_windows | grep -m1 -E ' 2[0-9][0-9]x1[0-9][0-9]\+'; }
_poll 10 pin_window || { app_windows >&2; fail "no window of about the pin's size"; }
PIN_ID=$(sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .rect.width == 200) | .id' | head -n1)
sway_ipc "[con_id=$PIN_ID] move position 100 100" >/dev/null
pin_at() { pin_window | grep -q "+$1+$2\$"; }
check "the pin sits at 100,100" _poll 10 pin_at 100 100
pin_pos() { pin_window | sed -E 's/.*\+([0-9-]+)\+([0-9-]+)$/\1 \2/'; }
# pin_drag X Y DX DY: a press on the pin at X,Y, then nudges of one pixel until the compositor
# moves the pin (the move starts once Snipora has handled the press), then a way of DX,DY in
# steps; the pin must follow that way exactly.
pin_drag() {
  local x=$1 k before moved
  pointer move "$1" "$2"
  pointer press 1
  before=$(pin_pos)
  for k in $(seq 1 50); do
    x=$(($1 + k))
    pointer move "$x" "$2"
    moved=$(pin_pos)
    [ "$moved" != "$before" ] && break
    sleep 0.1
  done
  [ "$moved" != "$before" ] || { pointer release 1; hlog "the pin never followed the pointer"; return 1; }
  for k in 1 2 3 4 5 6 7 8; do pointer move $((x + $3 * k / 8)) $(($2 + $4 * k / 8)); done
  pointer release 1
  read -r MX MY <<<"$moved"
  DRAG_END="$((MX + $3)) $((MY + $4))"
}
check "a press on the pin starts a move by the compositor" pin_drag 150 150 300 200
pin_followed() { [ "$(pin_pos)" = "$DRAG_END" ]; }
check "the pin follows the pointer's way (300,200)" _poll 10 pin_followed
read -r PW PH PX PY < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
# sway's software cursor shows in grabs: out of the way.
pin_shows_picture() {
  pointer move $((W - 1)) $((H - 1))
  as_user grim -g "$((PX + 1)),$((PY + 1)) $((PW - 2))x$((PH - 2))" "$OUT/pin.png" &&
    same_as_background "$OUT/pin.png" 501 301 198 148
}
check "the moved pin still shows the picture" _poll 10 pin_shows_picture
# A second drag from where the first left it.
read -r PX PY < <(pin_pos)
check "a second press moves it again" pin_drag $((PX + 20)) $((PY + 20)) 100 -60
check "the pin follows the second way" _poll 10 pin_followed

# Ctrl+wheel up over the pin: one step larger.
read -r PX PY < <(pin_pos)
pointer move $((PX + 100)) $((PY + 75))
# The held Ctrl comes from a keyboard of its own that reaches Snipora some time later: the
# wheel turns until the pin grows (without Ctrl a wheel leaves the pin as it is).
as_user wtype -M ctrl -s 30000 -m ctrl &
HOLD=$!
HARNESS_PIDS+=("$HOLD")
pin_grown() { read -r GW _ < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+.*/\1 \2/'); [ "${GW:-0}" -gt 200 ]; }
wheel_grows() { pointer wheel -1 && pin_grown; }
_poll 10 wheel_grows; grown=$?
_stop_pid "$HOLD"
check "Ctrl+wheel enlarges the moved pin" test "$grown" -eq 0

# The pin's menu (a popup: Wayland places it only relative to one of our windows) shows the
# toolbar, which floats at its size; its rectangle tool draws on the pin.
sway_ipc "[con_id=$PIN_ID] move position 100 500" >/dev/null
read -r PW PH < <(pin_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+.*/\1 \2/')
check "the pin sits at 100,500" _poll 10 pin_at 100 500
pointer move 120 520
pointer press 3
pointer release 3
# The menu opens at the pointer, "Show toolbar" first; its text is dark on white.
menu_shown() { [ "$(pixel_at 210 525)" = FFFFFF ]; }
check "the pin's menu opens" _poll 10 menu_shown
pointer move 200 544
pointer press 1
pointer release 1
toolbar_window() { app_windows | grep -m1 -E ' [0-9]{3}x[0-9]{2}\+' | grep -v ' [0-9]{3}x[0-9]{3}\+'; }
check "the toolbar shows as a floating window" _poll 10 toolbar_window
read -r TW TH TX TY < <(toolbar_window | sed -E 's/.* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
hlog "toolbar ${TW}x${TH} at $TX,$TY"
check "the toolbar is one row, not stretched by the compositor" test "$TH" -lt 60 -a "$TW" -lt 800
# The window may be there before its first picture; a click before it reaches nothing.
toolbar_painted() {
  [ "$(as_user grim -g "$TX,$TY ${TW}x${TH}" - | convert png:- -fuzz 3% -fill white -opaque '#f0f0f0' \
    -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:)" -gt $((TW * TH / 3)) ]
}
check "the toolbar shows its controls" _poll 10 toolbar_painted
# Third button: the rectangle (buttons 26 px apart from 13 px).
pointer move $((TX + 66)) $((TY + TH / 2))
pointer press 1
pointer release 1
drag 140 530 260 620
red_on_pin() {
  pointer move $((W - 1)) $((H - 1))
  as_user grim -g "100,500 ${PW}x${PH}" "$OUT/pin-drawn.png" &&
    [ "$(convert "$OUT/pin-drawn.png" -fuzz 10% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
      -format '%[fx:int(mean*w*h)]' info:)" -gt 300 ]
}
check "the rectangle is drawn on the pin" _poll 10 red_on_pin

# With the move tool, and the rectangle undone from the keyboard (no mark left to lose), a double
# click closes the pin, though each press hands the move to the compositor.
pointer move $((TX + 13)) $((TY + TH / 2))
pointer press 1
pointer release 1
read -r PX PY < <(pin_pos)
pointer move $((PX + 50)) $((PY + 50))
pointer press 1
pointer release 1
as_user wtype -M ctrl -k z -m ctrl
no_red_on_pin() { ! red_on_pin; }
check "Ctrl+Z on the pin takes the rectangle away" _poll 10 no_red_on_pin
read -r PX PY < <(pin_pos)
pointer move $((PX + 50)) $((PY + 50))
for i in 1 2; do pointer press 1; pointer release 1; done
pin_gone() { ! pin_window >/dev/null; }
check "a double click closes the pin" _poll 10 pin_gone

# 4. A long screenshot over a window that scrolls 100 px per wheel notch: the frames come from
# screen-copy, the stitched picture is the page.
FIXTURE="$(dirname "$SNIPORA_BIN")/../tests/e2e/tools/scrollview"
[ -x "$FIXTURE" ] || fail "no $FIXTURE (built with the tests)"
cp "$FIXTURE" "$HARNESS_RUN/bin/"
PAGE="$OUT/page.png"
as_user "$HARNESS_RUN/bin/scrollview" "$PAGE" 0 0 440 400 >"$HARNESS_RUN/scrollview.log" 2>&1 &
HARNESS_PIDS+=("$!")
# sway tiles it over the whole output; the page fills its left 400 columns.
check "the scroll view covers the output" _poll 20 has_window "^scrollview ${W}x${H}\\+0\\+0$"
COL=20 ROW=30 SW=360 SH=300 NOTCHES=4
page_shown() { # ROW: the selection's area shows the page from ROW
  pointer move $((W - 1)) $((H - 1))
  as_user grim -g "$COL,$ROW ${SW}x${SH}" "$OUT/shown.png" &&
    convert "$PAGE" -crop "${SW}x${SH}+${COL}+$1" +repage "$OUT/page-part.png" &&
    [ "$(compare -metric AE "$OUT/shown.png" "$OUT/page-part.png" null: 2>&1)" = 0 ]
}
check "the scroll view shows the top of the page" _poll 10 page_shown "$ROW"
activate hotkey101
_poll 30 overlay_shown || fail "long screenshot: no overlay"
_poll 10 dimmed || fail "long screenshot: the overlay never showed the dimmed picture"
drag "$COL" "$ROW" $((COL + SW - 1)) $((ROW + SH - 1))
# The shortcut comes over D-Bus, the drag over Wayland: the selection shows (undimmed) first.
selected() { [ "$(pixel_at 200 180)" = "$(convert "$PAGE" -format '%[hex:p{200,180}]' info:)" ]; }
check "the selection shows the page undimmed" _poll 10 selected
# Alt+S is the desktop's shortcut: it reports it.
check "the desktop activates the long-screenshot shortcut" activate hotkey106
check "the overlay hides for the recording" _poll 20 overlay_gone
panel_window() { sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .visible == true and .app_id != "scrollview" and .rect.width < 400 and .rect.height > 60)
    | "\(.rect.width) \(.rect.height) \(.rect.x) \(.rect.y)"' | head -n1 | grep .; }
check "the stop panel shows" _poll 10 panel_window
read -r PW PH PX PY < <(panel_window)
hlog "panel ${PW}x${PH} at $PX,$PY"
for ((i = 1; i <= NOTCHES; i++)); do
  # Over the scroll view, away from the selection: sway's software cursor shows in every grab.
  pointer move 1000 700
  pointer wheel 1
  # Each step shows before the next: the frames overlap (a grab every 250 ms).
  check "scrolled by $((i * 100)) px" _poll 10 page_shown $((ROW + i * 100))
  check "a frame of it is taken" wait_frames 2 "$APP_LOG"
done
# Label, stop button, automatic-scrolling button from top to bottom: the stop button is in the middle.
pointer move $((PX + PW / 2)) $((PY + PH / 2))
pointer press 1
pointer release 1
preview_window() { sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and (.name == "Scrolling capture preview" or .name == "长截图预览"))
    | "\(.rect.width) \(.rect.height) \(.rect.x) \(.rect.y)"' | head -n1 | grep .; }
check "the preview opens" _poll 20 preview_window
read -r DW DH DX DY < <(preview_window)
pointer move $((W - 1)) $((H - 1))
# "复制" is the leftmost of the three white buttons in the bottom row; looked for until drawn.
BY=$((DY + DH - 20))
preview_buttons() {
  as_user grim "$OUT/preview.png" || return 1
  BX=$(convert "$OUT/preview.png" -crop "${DW}x1+${DX}+${BY}" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/^[0-9]/ { if ($0 ~ /#FFFFFF/) { print $1; exit } }')
  [ -n "$BX" ]
}
check "the preview shows its buttons" _poll 10 preview_buttons
pointer move $((DX + BX + 20)) "$BY"
pointer press 1
pointer release 1
check "the clipboard holds the long picture" _poll 10 clipboard_png "$OUT/long.png"
check "it is $NOTCHES x 100 rows taller than the selection" \
  test "$(identify -format '%wx%h' "$OUT/long.png")" = "${SW}x$((SH + NOTCHES * 100))"
convert "$PAGE" -crop "${SW}x$((SH + NOTCHES * 100))+${COL}+${ROW}" +repage "$OUT/long-ref.png"
check "it equals the page from the selection's offset" \
  test "$(compare -metric AE "$OUT/long.png" "$OUT/long-ref.png" null: 2>&1)" = 0
sway_ipc '[app_id="scrollview"] kill' >/dev/null
scrollview_gone() { ! has_window '^scrollview '; }
check "the scroll view closes" _poll 10 scrollview_gone

# 5. A new combination saved in the settings goes to the desktop: the old session closes and
# the new set is bound once.
OLD_SESSION=$(grep -m1 '^session ' "$PEER_LOG" | cut -d' ' -f2)
# The launcher comes back after the long screenshot; the press waits for it.
check "the launcher is back" _poll 10 has_window ' 56x56\+'
pointer move 630 400 # the launcher's middle
# The menu's right part over the green window, white once it maps.
launcher_menu_up() { [ "$(pixel_at 790 576)" = FFFFFF ]; }
right_presses() { grep -c 'sign: launcher right press' "$APP_LOG"; }
# Right after the recording's windows have gone, sway sometimes drops the first press on the
# launcher (the window under the pointer has changed): the user clicks again, but only while the
# launcher has not heard it, as a second click would land on the menu on its way.
PRESSES=$(right_presses)
more_presses() { [ "$(right_presses)" -gt "$PRESSES" ]; }
right_click_heard() { pointer press 3 && pointer release 3 && _poll 3 more_presses; }
check "the launcher hears the right click" _poll 10 right_click_heard
check "the launcher's menu opens" _poll 10 launcher_menu_up
pointer move 690 576 # "Settings", the sixth entry (entries 31 px apart)
pointer press 1
pointer release 1
# Full screen gives it a known layout.
settings_id() { sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .visible == true and .rect.height == 800) | .id' | head -n1 | grep .; }
settings_open() { settings_id >/dev/null; }
check "the settings dialog opens" _poll 10 settings_open
sway_ipc "[con_id=$(settings_id)] fullscreen enable" >/dev/null
check "the settings dialog fills the output" _poll 10 overlay_shown
# The quick-capture field, then the new combination.
pointer move 380 245
pointer press 1
pointer release 1
as_user wtype -M ctrl -M alt z -m alt -m ctrl
pointer move 640 779 # "Save settings"
pointer press 1
pointer release 1
check "the old session is closed" peer_wait "^closed $OLD_SESSION\$"
check "the new combination is offered" peer_wait '^bound [^ ]+ hotkey101 CTRL\+ALT\+z Quick capture$'
check "the other hotkeys come along" peer_wait '^bound [^ ]+ hotkey106 ALT\+s Scrolling capture$'
check "two sessions in all" test "$(grep -c '^session ' "$PEER_LOG")" -eq 2
exit 0
