#!/usr/bin/env bash
# Runs the capture-start benchmark at 1920x1080 and 3840x2160 on private X servers.
set -euo pipefail
bin=${1:-$(dirname "$0")/../../build/bench/startup/bench_capture_start}
source "$(dirname "$0")/../../tests/e2e/harness.sh"
for size in "1920 1080" "3840 2160"; do
  HARNESS_RUN=$(mktemp -d /tmp/bench-start.XXXXXX)
  # shellcheck disable=SC2086
  start_display $size >/dev/null 2>&1
  ( use_private_home; "$bin" "${RUNS:-30}" )
  stop_display
  rm -rf "$HARNESS_RUN"
done
