#!/usr/bin/env bash
# Configures and builds into ./build (incrementally): everything, tests and benchmarks included.
# With --program only the program, in a tree configured without the tests unless one is already
# there; an up-to-date tree is then not configured again, so a start costs next to nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
# ccache, when present, makes rebuilds in fresh checkouts cheap; the build does not need it.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
configure() { cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null; }
# SNIPORA_JOBS caps the compile jobs where several builds share the machine.
jobs=-j"${SNIPORA_JOBS:-$(nproc)}"
if [ "${1:-}" = --program ]; then
  [ -f "$root/build/CMakeCache.txt" ] || configure -DSNIPORA_TESTS=OFF
  cmake --build "$root/build" "$jobs" --target snipora
else
  configure -DSNIPORA_TESTS=ON
  cmake --build "$root/build" "$jobs"
fi
