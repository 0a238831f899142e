#!/usr/bin/env bash
# Configures and builds into ./build (incrementally).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
# ccache, when present, makes rebuilds in fresh checkouts cheap; the build does not need it.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# SNIPORA_JOBS caps the compile jobs where several builds share the machine.
cmake --build "$root/build" -j"${SNIPORA_JOBS:-$(nproc)}"
