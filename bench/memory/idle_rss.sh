#!/usr/bin/env bash
# Resident memory of the real binary while it waits, on a private X server with openbox: after the
# start-up capture ends (Esc), then after each of COUNT more captures (Alt+X, Esc), at each size.
# Prints VmRSS (and its anonymous / shared-memory parts) after the start-up capture, after capture
# 10 and after the last, with the spread from capture 10 on; and the process's CPU time. Then, after
# IDLE_WAIT seconds more (35 by default; 0 skips it), what the process keeps while it waits.
#   bench/memory/idle_rss.sh BINARY [COUNT] [SIZES...]   e.g. idle_rss.sh build/app/snipora 50 1920x1080 3840x2160
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export SNIPORA_BIN=${1:?usage: idle_rss.sh BINARY [COUNT] [SIZES...]}
COUNT=${2:-50}
shift 2 2>/dev/null || shift $#
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1920x1080 3840x2160)

for size in "${SIZES[@]}"; do
  (
    # shellcheck source=../../tests/e2e/common.sh
    source "$here/../../tests/e2e/common.sh"
    w=${size%x*} h=${size#*x}
    e2e_begin "$w" "$h"
    trap 'e2e_end' EXIT
    field() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$APP_PID/status"; }
    overlay_up() { wait_window snipora 0 "$w" "$h" >/dev/null 2>&1; }
    # Settled: two reads a quarter second apart agree within 1 MB.
    settled_rss() {
      local a b
      a=$(field VmRSS)
      for _ in 1 2 3 4 5 6 7 8; do
        sleep 0.25
        b=$(field VmRSS)
        (( b - a < 1024 && a - b < 1024 )) && break
        a=$b
      done
      echo "$b"
    }
    start_app
    key Escape
    _poll 10 not overlay_up || fail "start-up overlay stayed"
    first=$(settled_rss)
    echo "$size after the start-up capture: VmRSS $((first / 1024)) MB (anon $(($(field RssAnon) / 1024)) MB, shmem $(($(field RssShmem) / 1024)) MB, file $(($(field RssFile) / 1024)) MB)"
    rows=()
    for ((i = 1; i <= COUNT; i++)); do
      key alt+x
      _poll 15 overlay_up || fail "capture $i: no overlay"
      key Escape
      _poll 10 not overlay_up || fail "capture $i: the overlay stayed"
      rows+=("$(settled_rss)")
    done
    ten=${rows[9]:-${rows[-1]}}
    last=${rows[-1]}
    lo=$ten hi=$ten
    for ((i = 9; i < COUNT; i++)); do
      (( rows[i] < lo )) && lo=${rows[i]}
      (( rows[i] > hi )) && hi=${rows[i]}
    done
    read -r ut st < <(awk '{ print $14, $15 }' "/proc/$APP_PID/stat")
    tck=$(getconf CLK_TCK)
    echo "$size after capture 10: $((ten / 1024)) MB; after capture $COUNT: $((last / 1024)) MB; from capture 10 on: $((lo / 1024))..$((hi / 1024)) MB"
    echo "$size app CPU time over the run: $(((ut + st) * 1000 / tck)) ms; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    wait_s=${IDLE_WAIT:-35}
    if (( wait_s > 0 )); then
      sleep "$wait_s"
      waited=$(settled_rss)
      echo "$size after waiting $wait_s s more: VmRSS $((waited / 1024)) MB (anon $(($(field RssAnon) / 1024)) MB, shmem $(($(field RssShmem) / 1024)) MB, file $(($(field RssFile) / 1024)) MB)"
    fi
  )
done
