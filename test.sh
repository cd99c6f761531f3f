#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests offscreen).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" --tests
# Our C++ as .clang-format wants it, before a minute goes into building.
"$here/scripts/check-format.sh"
"$here/scripts/build.sh"
# A warning that only clang gives fails here already, not only in the sanitizer build.
"$here/scripts/clang-syntax-check.sh"
cd "$here/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# The toolkit-free Windows pieces, cross-compiled and run under Wine.
"$here/scripts/windows-tests.sh"
