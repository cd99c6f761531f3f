#!/usr/bin/env bash
# The whole suite once more, built by clang with AddressSanitizer and UBSan into ./build-asan: any
# finding fails the run. Third-party leaks that are no fault of ours are named in
# tests/sanitizers/lsan.supp, the one suppression file.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
"$here/scripts/install-deps.sh" --tests
# With clang, so that CI builds the whole tree with clang as well as with gcc (./build); a folder
# left from a gcc configuration is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
if [ ! -f build-asan/build.ninja ]; then
  # shellcheck disable=SC2086
  cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOLVARO_SANITIZE=ON -DKOLVARO_BUILD_BENCH=OFF ${KOLVARO_CMAKE_ARGS:-}
fi
cmake --build build-asan --parallel "$(nproc)"
cd build-asan
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
