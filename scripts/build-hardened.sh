#!/usr/bin/env bash
# Configures and builds into ./build-hardened (incrementally) with clang: AddressSanitizer and
# UndefinedBehaviorSanitizer on every library and test, plus the libFuzzer targets. clang because
# libFuzzer needs it, and one instrumented build then serves both the suite and the fuzzers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$root/build-hardened" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSNIPORA_SANITIZE=ON -DSNIPORA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$root/build-hardened" -j"${SNIPORA_JOBS:-$(nproc)}" "$@"
