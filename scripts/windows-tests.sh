#!/usr/bin/env bash
# Cross-compiles the toolkit-free Windows pieces with mingw-w64 into ./build-windows and runs
# their tests under Wine (the prefix is made on the first run, inside the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-windows/build.ninja ]; then
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-posix.cmake -DKOLVARO_WINDOWS_CORE_ONLY=ON
fi
cmake --build build-windows --parallel "$(nproc)"
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)"
