#!/usr/bin/env bash
# Two outputs under a headless sway, the second at 200 %: a capture covers both, each with the
# frozen, dimmed picture of its own output; the overlay follows the pointer to the output it
# reaches before anything is selected, the selection stays on that output, and the copy holds
# that output's own pixels (the second output's at full density). Esc reaches the capture while
# the pointer rests on the other output, and ends it on both. `snipora full` holds both outputs.
set -u
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/wayland-session.bash"

: "${SNIPORA_BIN:?}"
W=1280
H=800
X2=$W # the second output's left edge; it is 640 x 480 logical, 1280 x 960 device pixels
fail() { hlog "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

export WL_SECOND_OUTPUT="1280x960 2"
start_wayland_session "$W" "$H" "$SNIPORA_BIN" || fail "the Wayland session did not start"
export SNIPORA_WAYLAND_GRAB=screencopy

# window_at GEOMETRY: sway's id of our visible window there. When the overlay moves to an output,
# another window (it) replaces the cover there.
window_at() {
  app_windows_ids | awk -v g="$1" '$2 == g { print $1 }' | head -n1
}
app_windows_ids() {
  sway_ipc -t get_tree -r | jq -r '.. | objects | select(.pid? != null and .visible == true)
    | "\(.id) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}
# overlay_on GEOMETRY: the overlay, which has the keyboard where the covers never do, shows there.
overlay_on() {
  sway_ipc -t get_tree -r | jq -e --arg g "$1" '[.. | objects | select(.pid? != null and .visible == true
    and .focused == true) | "\(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"] | index($g) != null' >/dev/null
}
# replaced GEOMETRY OLD_ID: a window other than OLD_ID shows there.
replaced() { local id; id=$(window_at "$1"); [ -n "$id" ] && [ "$id" != "$2" ]; }
windows_at() { app_windows | grep -c -E " $1\$"; }
first_covered() { [ "$(windows_at "${W}x${H}\+0\+0")" -ge 1 ]; }
second_covered() { [ "$(windows_at "640x480\+${X2}\+0")" -ge 1 ]; }
# dimmed_at X Y: the pixel at global X,Y is the unobstructed one darkened by the overlay's dimming
# (black at alpha 120), within rounding.
dimmed_at() {
  local got want c i
  got=$(pixel_at "$1" "$2")
  want=${REF_PIXEL[$1,$2]}
  for i in 0 2 4; do
    c=$((16#${want:i:2} * 135 / 255))
    (( ${got:+1} && 16#${got:i:2} >= c - 2 && 16#${got:i:2} <= c + 2 )) || return 1
  done
}
declare -A REF_PIXEL
for spot in "1200 700" "250 250" "$((X2 + 500)) 350"; do REF_PIXEL[${spot/ /,}]=$(pixel_at $spot); done
# The second output as the compositor shows it, in its own pixels.
as_user grim -o HEADLESS-2 "$OUT/second.png" || fail "grim read no second output"
check "the second output has 200 % pixels" test "$(identify -format '%wx%h' "$OUT/second.png")" = 1280x960

APP_LOG="$HARNESS_RUN/app.log"
as_user "$APP" --resident >>"$APP_LOG" 2>&1 &
APP_PID=$!
HARNESS_PIDS+=("$APP_PID")
some_window() { [ -n "$(app_windows)" ]; }
_poll 20 some_window || { cat "$APP_LOG" >&2; fail "Snipora shows no window"; }

# open_capture NAME: `snipora gui` in the background (its PID in GUI), once both outputs are covered.
open_capture() {
  as_user timeout 60 "$APP" gui >"$OUT/$1.out" 2>"$OUT/$1.err" &
  GUI=$!
  _poll 30 first_covered || { app_windows >&2; fail "$1: the first output is not covered"; }
  _poll 10 second_covered || { app_windows >&2; fail "$1: the second output is not covered"; }
}

# The compositor shows a full-screen window's buffer directly on an output the pointer is not on,
# and its screen copy then lags behind: each output is read while the pointer is on it.

# 1. The pointer on the first output: both outputs covered, the first dimmed; the pointer then
# moves to the second before anything is selected, the overlay follows, and the selection made
# there copies that output's own pixels.
pointer move 600 400
open_capture one
check "the first output shows its dimmed picture" _poll 10 dimmed_at 1200 700
COVER=$(window_at "640x480+${X2}+0")
pointer move $((X2 + 300)) 300
check "the overlay follows the pointer to the second output" _poll 10 replaced "640x480+${X2}+0" "$COVER"
check "which shows its own picture dimmed" _poll 10 dimmed_at $((X2 + 500)) 350
check "and the first output stays covered" first_covered
drag $((X2 + 100)) 60 $((X2 + 299)) 209
as_user wtype -M ctrl c -m ctrl
wait "$GUI"
check "gui exits 0 after the copy" test $? -eq 0
check "the clipboard holds an image" clipboard_png "$OUT/one.png"
check "it is the second output's selection in that output's own pixels" \
  same_as "$OUT/second.png" "$OUT/one.png" 200 120 400 300
nothing_covered() { ! first_covered && ! second_covered; }
check "no cover stays after the copy" _poll 10 nothing_covered

# 2. From the second output back to the first (the pointer was last seen on the second), and a
# drag that goes on past the first output's edge.
open_capture two
COVER=$(window_at "${W}x${H}+0+0")
pointer move 500 500
check "round two: the overlay comes back to the first output" _poll 10 replaced "${W}x${H}+0+0" "$COVER"
check "round two: dimmed" _poll 10 dimmed_at 1200 700
# Dragged on into the second output: the selection stops at the first one's edge.
drag 1000 90 1500 329
as_user wtype -M ctrl c -m ctrl
wait "$GUI"
check "round two: gui exits 0" test $? -eq 0
check "round two: the clipboard holds an image" clipboard_png "$OUT/two.png"
check "round two: the copy is the first output's background up to its edge" \
  same_as "$BG" "$OUT/two.png" 1000 90 280 240

# 3. A selection made, the pointer moves on to the other output: its cover shows that output's
# frozen picture dimmed, the selection stays where it is, and Esc, typed while the pointer rests
# on the cover, ends the capture on both outputs.
open_capture three
pointer move 300 300
# A press on its way to a cover the overlay is replacing is lost with the cover: drag once the
# overlay is there, as a person's hand, slower than the move, does. Whichever output the capture
# began on, the overlay is the window with the keyboard.
check "round three: the overlay is on the first output" _poll 10 overlay_on "${W}x${H}+0+0"
# Its picture drawn: a press on a surface that has none yet goes nowhere. Each look follows a move
# of the pointer over that output: a fresh frame of it, not an old one.
nudged=0
nudge_then() { nudged=$((1 - nudged)); pointer move $(($1 + nudged)) "$2" && "${@:3}"; }
check "round three: the overlay shows the first output dimmed" _poll 10 nudge_then 300 300 dimmed_at 1200 700
drag 200 200 399 349
undimmed() { [ "$(pixel_at 250 250)" = "${REF_PIXEL[250,250]}" ]; }
check "round three: the selection is drawn" _poll 10 undimmed
pointer move $((X2 + 200)) 200
check "round three: the cover shows the second output dimmed" _poll 10 nudge_then $((X2 + 200)) 200 dimmed_at $((X2 + 500)) 350
pointer move 700 600
# The selection undimmed with the rest dimmed, looked at again: a frame of the bare desktop, while
# an overlay moves between outputs, must not pass for the selection.
selected() { undimmed && dimmed_at 1200 700 && undimmed; }
check "round three: the selection stayed on the first output" _poll 10 selected
# Esc once the pointer rests on the cover: it is seen there, its picture drawn afresh.
check "round three: the pointer rests on the cover" _poll 10 nudge_then $((X2 + 200)) 200 dimmed_at $((X2 + 500)) 350
as_user wtype -k Escape
wait "$GUI"
check "Esc over the other output cancels the capture" test $? -ne 0
check "and leaves no overlay or cover" _poll 10 nothing_covered
# The launcher comes back after a capture, on the output the pointer was on: `full` below must keep
# it out of its picture, whenever it shows.
launcher_back() { app_windows | grep -q ' 56x56+'; }
check "the launcher is back" _poll 10 launcher_back

# 4. The whole desktop at the highest scale, the second output's part its own pixels. The
# compositor draws its pointer into a screen copy: it rests on the first output. Its copy of an
# output it has just uncovered may still show the cover for a while: the pointer passing over the
# output makes it draw the output afresh.
pointer move $((X2 + 300)) 300
pointer move $((W - 1)) $((H - 1))
uncovered() { [ "$(pixel_at $((X2 + 500)) 350)" = "${REF_PIXEL[$((X2 + 500)),350]}" ]; }
check "the second output shows its desktop again" _poll 10 uncovered
as_user timeout 60 "$APP" full --path "$OUT/full.png" >"$OUT/full.out" 2>"$OUT/full.err"
check "full exits 0" test $? -eq 0
check "full holds both outputs at 200 %" test "$(identify -format '%wx%h' "$OUT/full.png")" = 3840x1600
convert "$OUT/full.png" -crop 1280x960+2560+0 +repage "$OUT/full-second.png"
check "its second output's part is that output's own pixels" same_as "$OUT/second.png" "$OUT/full-second.png" 0 0 1280 960
exit 0
