#!/usr/bin/env bash
# Compiles every source of our own under src/ once more with clang, syntax only, with the flags of
# the gcc build in BUILD_DIR (default ./build) and warnings as errors: a warning only clang gives
# fails here, in the first half of CI, not only in the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$here/build}"
exec python3 - "$here" "$build_dir" <<'EOF'
import json, os, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

root, build_dir = sys.argv[1], sys.argv[2]
entries = json.load(open(os.path.join(build_dir, "compile_commands.json")))
src = os.path.join(root, "src") + os.sep

# Files that include qpdf's headers are C++17 under clang, as in the clang builds (see the README).
def command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = ["clang++"], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        out.append(a)
    if "<qpdf/" in open(entry["file"], encoding="utf-8", errors="replace").read():
        out = ["-std=c++17" if a == "-std=c++20" else a for a in out]
    return out + ["-fsyntax-only", "-Werror", "-Wno-unknown-warning-option"]

jobs = [e for e in entries if e["file"].startswith(src) and e["file"].endswith(".cpp")]

def run(entry):
    cmd = command(entry)
    p = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], p.returncode, p.stderr

failed = 0
with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
    for path, rc, err in pool.map(run, jobs):
        if rc != 0:
            failed += 1
            sys.stderr.write(err)
print(f"clang syntax check: {len(jobs) - failed} of {len(jobs)} sources clean")
sys.exit(1 if failed else 0)
EOF
