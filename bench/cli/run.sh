#!/usr/bin/env bash
# `snipora full --path out.png` from the command's start to its exit (the file is written before
# the instance answers) against `scrot` on the same private X server, at 1920x1080 and 3840x2160.
# The desktop shows a picture like a real one: blocks, text and a grid, with a photo-like quarter.
# Usage: bench/cli/run.sh BUILD_DIR [RUNS]   (needs scrot: apt-get install scrot)
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
RUNS=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/e2e/harness.sh
source "$here/../../tests/e2e/harness.sh"
command -v scrot >/dev/null || { echo "scrot is not installed" >&2; exit 1; }
HARNESS_RUN=$(mktemp -d /tmp/bench-cli.XXXXXX)
trap 'stop_display; rm -rf "$HARNESS_RUN"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for size in 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  HARNESS_WM=none start_display "$w" "$h" || exit 1
  make_test_image "$w" "$h" "$HARNESS_RUN/bg.png"
  convert "$HARNESS_RUN/bg.png" \( -size "$((w / 2))x$((h / 2))" plasma:fractal -blur 0x1 \) \
    -geometry +0+0 -composite -depth 8 "PNG24:$HARNESS_RUN/desk.png"
  feh --no-fehbg --bg-center "$HARNESS_RUN/desk.png"
  use_private_home
  "$BUILD/app/snipora" full --path "$HARNESS_RUN/warm.png" >/dev/null || exit 1  # starts the instance
  HARNESS_PIDS+=("$(tr -dc 0-9 <"$XDG_RUNTIME_DIR/snipora.lock")")
  scrot -o "$HARNESS_RUN/warm-scrot.png"
  : >"$HARNESS_RUN/snipora.txt"; : >"$HARNESS_RUN/scrot.txt"
  for ((i = 0; i < RUNS; i++)); do
    t=$(now); "$BUILD/app/snipora" full --path "$HARNESS_RUN/out.png" >/dev/null; echo $(( ($(now) - t) / 1000 )) >>"$HARNESS_RUN/snipora.txt"
    t=$(now); scrot -o "$HARNESS_RUN/out-scrot.png"; echo $(( ($(now) - t) / 1000 )) >>"$HARNESS_RUN/scrot.txt"
  done
  s=$(median <"$HARNESS_RUN/snipora.txt") c=$(median <"$HARNESS_RUN/scrot.txt")
  awk -v size="$size" -v s="$s" -v c="$c" -v sb="$(stat -c %s "$HARNESS_RUN/out.png")" \
    -v cb="$(stat -c %s "$HARNESS_RUN/out-scrot.png")" -v n="$RUNS" 'BEGIN {
      printf "%s: snipora full --path %.1f ms (%d bytes), scrot %.1f ms (%d bytes), ratio %.2f, %d runs each\n",
        size, s / 1000, sb, c / 1000, cb, s / c, n }'
  if [ -x "$BUILD/bench/cli/bench_png_encode" ]; then
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/cli/bench_png_encode" "$HARNESS_RUN/out.png" 5
  fi
  stop_display
done
