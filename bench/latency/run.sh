#!/usr/bin/env bash
# Key to pixels of the real binary on private X servers with openbox, launcher visible:
# key_to_pixels injects Alt+X and times the overlay's first pixels at the screen's centre.
#   bench/latency/run.sh BINARY [RUNS] [SIZES...]
# BINARY may be floor_client (built beside the probe): the same runs against the least a client
# can do, which shows what of a spike is the machine's and the server's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export SNIPORA_BIN=${1:?usage: run.sh BINARY [RUNS] [SIZES...]}
RUNS=${2:-20}
shift 2 2>/dev/null || shift $#
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1920x1080 3840x2160)
probe=${KEY_TO_PIXELS:-$here/../../build/bench/latency/key_to_pixels}

for size in "${SIZES[@]}"; do
  (
    # shellcheck source=../../tests/e2e/common.sh
    source "$here/../../tests/e2e/common.sh"
    w=${size%x*} h=${size#*x}
    e2e_begin "$w" "$h"
    trap 'e2e_end' EXIT
    overlay_up() { wait_window snipora 0 "$w" "$h" >/dev/null 2>&1; }
    if [ "$(basename "$SNIPORA_BIN")" = floor_client ]; then
      spawn floor "$SNIPORA_BIN"
      APP_PID=$SPAWNED_PID
    else
      start_app
      key Escape
      _poll 10 not overlay_up || fail "start-up overlay stayed"
    fi
    sleep 1
    read -r ut0 st0 < <(awk '{ print $14, $15 }' "/proc/$APP_PID/stat")
    echo "== $size, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    "$probe" "$RUNS" > "$HARNESS_RUN/probe.log"
    [ -z "${LATENCY_RUNS_TO:-}" ] || cp "$HARNESS_RUN/probe.log" "$LATENCY_RUNS_TO"
    tail -n1 "$HARNESS_RUN/probe.log"
    read -r ut st < <(awk '{ print $14, $15 }' "/proc/$APP_PID/stat")
    tck=$(getconf CLK_TCK)
    echo "$size app CPU time over $RUNS captures: $(((ut + st - ut0 - st0) * 1000 / tck)) ms ($(((ut + st - ut0 - st0) * 1000 / tck / RUNS)) ms each); load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  )
done
