#!/usr/bin/env python3
"""Side-by-side load figures: our reader (through kolvaro-inspect) against Python's ElementTree
parse of the same file, in one run. Prints medians, the ratio and the peak memory of each.

  bench/compare_load.py [--inspect build/bin/kolvaro-inspect] [--size 50MB] [--runs 5] [FILE...]

Without FILE it makes a large CII invoice from the corpus with the shared generator.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(ROOT), "shared")


def run(command):
    """Wall time in seconds and peak resident memory in bytes of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed ({status}): {' '.join(command)}")
    return elapsed, usage.ru_maxrss * 1024


def measure(name, command, runs):
    times, peaks = [], []
    for _ in range(runs):
        elapsed, peak = run(command)
        times.append(elapsed)
        peaks.append(peak)
    return name, statistics.median(times), max(peaks)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", default=os.path.join(ROOT, "build", "bin", "kolvaro-inspect"))
    parser.add_argument("--size", default="50MB")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()

    files = args.files
    if not files:
        source = os.path.join(SHARED, "corpus", "eInvoicing-EN16931", "cii", "examples", "CII_example1.xml")
        out = os.path.join(tempfile.gettempdir(), f"kolvaro-bench-cii-{args.size}.xml")
        if not os.path.exists(out):
            subprocess.run([sys.executable, os.path.join(SHARED, "tools", "make_large_invoice.py"), source,
                            "-o", out, "--size", args.size], check=True, stdout=subprocess.DEVNULL)
        files = [out]

    for path in files:
        size = os.path.getsize(path)
        print(f"{os.path.basename(path)}: {size / 1e6:.1f} MB, median of {args.runs} runs")
        python = measure("python ElementTree.parse",
                         [sys.executable, "-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])", path],
                         args.runs)
        ours = measure("kolvaro-inspect", [args.inspect, path], args.runs)
        for name, seconds, peak in (python, ours):
            print(f"  {name:28s} {seconds * 1000:8.0f} ms   peak {peak / 1e6:7.1f} MB ({peak / size:4.2f} x file)")
        print(f"  ratio ours / python: {ours[1] / python[1]:.2f}")


if __name__ == "__main__":
    main()
