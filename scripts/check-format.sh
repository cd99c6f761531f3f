#!/usr/bin/env bash
# Checks our C++ against .clang-format without changing a file: every tracked source under src/
# and tests/, which are kept formatted as a whole, and, with a base (argument or
# KOLVARO_FORMAT_BASE, e.g. origin/main), also whatever else changed since the merge base with it,
# committed or not. The same in a fresh clone as in a working tree: nothing depends on history
# that a clone may lack, unless a base is named.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-${KOLVARO_FORMAT_BASE:-}}
pattern='\.(cpp|hpp|h|cc)$'
files=$(git ls-files -- src tests | grep -E "$pattern" || true)
if [ -n "$base" ]; then
  merge_base=$(git merge-base "$base" HEAD)
  changed=$(git diff --name-only --diff-filter=ACMR "$merge_base" -- | grep -E "$pattern" || true)
  files=$(printf '%s\n%s\n' "$files" "$changed" | sort -u)
fi
[ -n "$files" ] || { echo "format check: no files"; exit 0; }
count=$(wc -l <<<"$files")
if ! xargs -r -d '\n' -P "$(nproc)" -n 50 clang-format --dry-run -Werror <<<"$files"; then
  echo "format check: files differ from .clang-format; fix them with clang-format -i FILES" >&2
  exit 1
fi
echo "format check: $count files clean"
