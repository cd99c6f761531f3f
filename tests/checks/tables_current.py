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
data = os.path.join(root, "src", "checks", "data")
with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, os.path.join(root, "scripts", "gen-check-tables.py"), validation, "--out", out],
                   check=True)
    made = sorted(n for n in os.listdir(out) if n.endswith(".tsv"))
    committed = sorted(n for n in os.listdir(data) if n.endswith(".tsv"))
    stale = [name for name in made
             if name not in committed or not filecmp.cmp(os.path.join(out, name), os.path.join(data, name), shallow=False)]
    stale += [name for name in committed if name not in made]
if stale:
    print("nicht aktuell:", ", ".join(stale), "- scripts/gen-check-tables.py neu ausführen")
    sys.exit(1)
