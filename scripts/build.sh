#!/usr/bin/env bash
# Configures (once) and builds into ./build. KOLVARO_CMAKE_ARGS adds settings to the first
# configuration (CI passes -DKOLVARO_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  # shellcheck disable=SC2086  # the settings are meant to split into arguments
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${KOLVARO_CMAKE_ARGS:-}
fi
cmake --build build --parallel "$(nproc)"
