#!/usr/bin/env bash
# The launcher's place as a user leaves it: a drag past the screen's edge stops at the edge (it
# stays where it can be grabbed), and the place a drag ends on is where the launcher comes back
# after a restart.
source "$(dirname "$0")/common.sh"
e2e_begin 640 480
W=$HARNESS_SCREEN_W H=$HARNESS_SCREEN_H

overlay_gone() { wait_no_window snipora "${1:-5}" "$W" "$H"; }
launcher_at() { [ "$(launcher_geometry)" = "$1 $2" ]; }

start_app
key Escape
check "Esc hides the first overlay" overlay_gone
_poll 5 launcher_geometry >/dev/null || fail "no launcher"
read -r LX LY < <(launcher_geometry)

# Far past the bottom-right corner: it stops in the corner.
drag $((LX + 28)) $((LY + 28)) $((W + 300)) $((H + 300)) 10
check "a drag past the edge stops at the screen's corner" _poll 5 launcher_at $((W - 56)) $((H - 56))
# To the upper left.
drag $((W - 28)) $((H - 28)) 150 120 10
check "a drag moves it" _poll 5 launcher_at 122 92

kill "$APP_PID"
check "the instance ends" _poll 10 not app_alive
start_app
key Escape
check "Esc hides the first overlay again" overlay_gone
check "after a restart the launcher is where it was left" _poll 5 launcher_at 122 92
