#!/usr/bin/env bash
# Runs the capture-start benchmark at 1920x1080 and 3840x2160 on private X servers, each at 100 %
# and at 200 % (QT_SCREEN_SCALE_FACTORS=2: the same pixels, half the logical size).
set -euo pipefail
bin=${1:-$(dirname "$0")/../../build/bench/startup/bench_capture_start}
source "$(dirname "$0")/../../tests/e2e/harness.sh"
for size in "1920 1080" "3840 2160"; do
  HARNESS_RUN=$(mktemp -d /tmp/bench-start.XXXXXX)
  # shellcheck disable=SC2086
  start_display $size >/dev/null 2>&1
  for scale in ${SCALES:-1 2}; do
    ( use_private_home; QT_SCREEN_SCALE_FACTORS=$scale "$bin" "${RUNS:-30}" )
  done
  stop_display
  rm -rf "$HARNESS_RUN"
done
