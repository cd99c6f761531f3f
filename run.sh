#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on FILE or on a bundled example.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" program
file="${1:-$here/examples/rechnung-zugferd.pdf}"
exec "$here/build/bin/kolvaro" "$file"
