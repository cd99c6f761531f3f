#!/usr/bin/env python3
"""The committed rule tables are what scripts/gen-check-tables.py makes from the official files:
nobody edited them by hand, and the generator was run after its last change.

    tables_current.py SOURCE_ROOT VALIDATION_DIR

Exit 77 (skipped) without the official files.
"""
import filecmp
import os
import subprocess
import sys
import tempfile

root, validation = sys.argv[1], sys.argv[2]
if not os.path.isdir(os.path.join(validation, "en16931")):
    print(f"keine amtlichen Regeldateien unter {validation}")
    sys.exit(77)
with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, os.path.join(root, "scripts", "gen-check-tables.py"), validation, "--out", out],
                   check=True)
    stale = [name for name in ("cii-rules.tsv", "ubl-rules.tsv")
             if not filecmp.cmp(os.path.join(out, name), os.path.join(root, "src", "checks", "data", name), shallow=False)]
if stale:
    print("nicht aktuell:", ", ".join(stale), "- scripts/gen-check-tables.py neu ausführen")
    sys.exit(1)
