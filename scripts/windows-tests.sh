#!/usr/bin/env bash
# Cross-compiles the toolkit-free Windows pieces with mingw-w64 into ./build-windows and runs
# their tests under Wine (the prefix is made on the first run, inside the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
# The preset "mingw-core" (CMakePresets.json) names the toolchain and the folder.
if [ ! -f build-windows/build.ninja ]; then
  # shellcheck disable=SC2086  # CI's settings split into arguments
  cmake --preset mingw-core ${KOLVARO_CMAKE_ARGS:-}
fi
cmake --build --preset mingw-core --parallel "$(nproc)"
ctest --preset mingw-core --parallel "$(nproc)"
