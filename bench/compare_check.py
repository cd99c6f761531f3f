#!/usr/bin/env python3
"""Checking time side by side: our check (build/bin/check_bench: the check alone, and load plus
check) against the official EN 16931 stylesheets in Saxon (../shared/tools/official_verdicts.py,
one Java process per file, as a validator would run them), on the same files.

  bench/compare_check.py [--bench build/bin/check_bench] [--runs 3] [--no-saxon] [FILE...]

Without FILE it takes a typical CII and UBL invoice of the corpus and makes a 5 MB and a 50 MB
CII and a 50 MB UBL invoice with the shared generator. Saxon runs only where Java and Saxon-HE
are installed (default-jre-headless libsaxonhe-java); the figures are for reading, never a test.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(ROOT), "shared")
CORPUS = os.path.join(SHARED, "corpus")
TYPICAL = [
    os.path.join(CORPUS, "eInvoicing-EN16931/cii/examples/CII_example1.xml"),
    os.path.join(CORPUS, "eInvoicing-EN16931/ubl/examples/ubl-tc434-example1.xml"),
]
SAXON_JAR = "/usr/share/java/Saxon-HE.jar"


def make_large(workdir):
    generator = os.path.join(SHARED, "tools", "make_large_invoice.py")
    made = []
    for source, size in ((TYPICAL[0], "5MB"), (TYPICAL[0], "50MB"), (TYPICAL[1], "50MB")):
        kind = "cii" if "cii" in source else "ubl"
        out = os.path.join(workdir, f"{kind}-{size}.xml")
        subprocess.run([sys.executable, generator, source, "-o", out, "--size", size], check=True,
                       stdout=subprocess.DEVNULL)
        made.append(out)
    return made


def ours(bench, files, runs):
    """Median milliseconds per file: (check alone, load plus check)."""
    output = subprocess.run(
        [bench, "--benchmark_format=json", f"--benchmark_repetitions={runs}",
         "--benchmark_report_aggregates_only=true", *files],
        check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(output)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        kind, name = b["run_name"].split("/", 1)
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        figures.setdefault(name, {})[kind] = b["real_time"] * scale
    return figures


def saxon(path, runs):
    """Median seconds of the official check of one file, the Java start included."""
    script = os.path.join(SHARED, "tools", "official_verdicts.py")
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([sys.executable, script, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "bin", "check_bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-saxon", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="kolvaro-check-bench-")
    try:
        files = args.files or TYPICAL + make_large(workdir)
        figures = ours(args.bench, files, args.runs)
        with_saxon = not args.no_saxon and shutil.which("java") and os.path.exists(SAXON_JAR)
        print(f"{'Datei':<28} {'Größe':>9} {'Prüfung':>10} {'Laden+Prüfung':>14}"
              + (f" {'Saxon':>9} {'Faktor':>8}" if with_saxon else ""))
        for path in files:
            name = os.path.basename(path)
            f = figures.get(name, {})
            size = os.path.getsize(path) / 1e6
            line = f"{name:<28} {size:>7.1f}MB {f.get('check', float('nan')):>8.1f}ms {f.get('load+check', float('nan')):>12.1f}ms"
            if with_saxon:
                official = saxon(path, 1 if size > 20 else args.runs)
                factor = official * 1000 / f["load+check"] if f.get("load+check") else float("nan")
                line += f" {official:>8.2f}s {factor:>7.0f}×"
            print(line, flush=True)
        if not with_saxon:
            print("(ohne Saxon: Java oder Saxon-HE fehlt, oder --no-saxon)")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
