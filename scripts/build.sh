#!/usr/bin/env bash
# Configures and builds into ./build: everything, or with "program" only the viewer and
# kolvaro-inspect (no tests, no benchmarks, so no test libraries needed). KOLVARO_CMAKE_ARGS adds
# settings to the configuration (CI passes -DKOLVARO_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "program" ]; then
  parts=(-DKOLVARO_BUILD_TESTS=OFF -DKOLVARO_BUILD_BENCH=OFF)
  targets=(--target kolvaro kolvaro-inspect)
else
  parts=(-DKOLVARO_BUILD_TESTS=ON -DKOLVARO_BUILD_BENCH=ON)
  targets=()
fi
# Configured again only when the parts change: a plain rebuild stays a plain rebuild.
want="${parts[*]} ${KOLVARO_CMAKE_ARGS:-}"
if [ ! -f build/build.ninja ] || [ "$(cat build/.kolvaro-parts 2>/dev/null)" != "$want" ]; then
  # shellcheck disable=SC2086  # the settings are meant to split into arguments
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${parts[@]}" ${KOLVARO_CMAKE_ARGS:-}
  echo "$want" > build/.kolvaro-parts
fi
cmake --build build --parallel "$(nproc)" "${targets[@]}"
