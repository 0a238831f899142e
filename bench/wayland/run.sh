#!/usr/bin/env bash
# Capture request to the end of the overlay's first paint under a headless sway at 1920x1080,
# once with the screen read through wlroots' screen-copy and once through the desktop portal.
# Runs the X11 start-up benchmark's program on Qt's Wayland platform. Needs root (the compositor
# runs as a user made for the run) and the packages of tests/e2e/wayland-session.bash.
set -u
build=${1:-$(dirname "$0")/../../build}
build=$(cd "$build" && pwd)
source "$(dirname "$0")/../../tests/e2e/harness.sh"
source "$(dirname "$0")/../../tests/e2e/wayland-session.bash"
WL_VIRTUAL_POINTER="$build/tests/e2e/wl_virtual_pointer"
start_wayland_session 1920 1080 "$build/bench/startup/bench_capture_start" || { echo "no Wayland session" >&2; exit 1; }
for way in screencopy portal; do
  echo "== $way"
  SNIPORA_WAYLAND_GRAB=$way as_user "$APP" "${RUNS:-20}" 2>/dev/null
done
