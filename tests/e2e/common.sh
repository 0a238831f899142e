# shellcheck shell=bash
# Shared set-up for end-to-end tests: a private X server, a known background and the real
# snipora binary with a private home. Source it, then call e2e_begin W H.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"

SNIPORA_BIN=${SNIPORA_BIN:-$here/../../build/app/snipora}
E2E_NAME=$(basename "$0" .sh)
HARNESS_RUN=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
APP_PID=
E2E_FAILED=0

e2e_end() {
  local rc=$?
  (( E2E_FAILED )) && rc=1
  if (( rc != 0 )); then
    hlog "FAILED ($rc); windows:"; list_windows >&2 || true
    screenshot "$HARNESS_RUN/final.png" 2>/dev/null && hlog "final screen: $HARNESS_RUN/final.png"
    for f in "$HARNESS_RUN"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  fi
  stop_display
  (( rc == 0 )) && rm -rf "$HARNESS_RUN"
  exit "$rc"
}
trap e2e_end EXIT

fail() { hlog "FAIL: $*"; E2E_FAILED=1; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; hlog "ok: $what"; }

# e2e_begin W H [W2 H2]: display W x H (and a second screen W2 x H2 to its right) with openbox
# and the known background at $BG.
e2e_begin() {
  start_display "$@" || fail "display"
  BG="$HARNESS_RUN/background.png"
  make_test_image "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H" "$BG" || fail "background image"
  set_background "$BG" || fail "background shown"
  use_private_home
}

# start_app: start snipora (PID in APP_PID) and wait for its overlay over the whole screen.
start_app() {
  spawn snipora "$SNIPORA_BIN"
  APP_PID=$SPAWNED_PID
  OVERLAY=$(wait_window snipora 15 "$HARNESS_SCREEN_W" "$HARNESS_SCREEN_H") || fail "overlay did not appear"
  sleep 0.3
}

# dimmed IMAGE OUT: what the overlay shows of IMAGE outside the selection (black, alpha 120).
dimmed() { convert "$1" -fill black -colorize 47.06% -alpha off "PNG24:$2"; }

# pixel IMAGE X Y: print the colour at X,Y as "r,g,b".
pixel() { convert "$1" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$2+$3" info:; }

app_alive() { _alive "$APP_PID"; }
