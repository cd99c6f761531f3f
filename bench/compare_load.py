#!/usr/bin/env python3
"""Side-by-side load figures: our reader (through kolvaro-inspect) and the whole window (through
window_load_bench: load_path to every view filled, then find_next over the whole content tree)
against Python's ElementTree parse of the same file, in one run. Prints medians, the ratios and
the peak memory of each.

  bench/compare_load.py [--inspect build/bin/kolvaro-inspect] [--window build/bin/window_load_bench]
                        [--size 50MB] [--runs 5] [FILE...]

Without FILE it makes a large CII invoice from the corpus with the shared generator.
"""
import argparse
import os
import re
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


# A term that only the last rows of the generated invoice hold (the label of GrandTotalAmount), in
# capitals so that the case folding is part of the figure, and one that no row holds.
SEARCH_TERMS = ["RECHNUNGSBETRAG BRUTTO", "nirgends-vorhanden"]


def measure_window(command, runs):
    """Medians of load_path to every tab filled, of the bare expat parse in the same run, of the
    longest UI-thread stretch and of each find_next (first call, then repeated) over several runs,
    and the largest peak memory of the load alone."""
    loads, peaks, searches, bare, stretches = [], [], {}, [], []
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for _ in range(runs):
        output = subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout
        for line in output.splitlines():
            load = re.match(r"(?!start-up).*: (\d+) ms, shown after \d+ ms, longest UI stretch (\d+) ms, "
                            r"status .*, peak ([\d.]+) MB", line)
            parse = re.match(r".*: bare expat parse (\d+) ms$", line)
            if parse:
                bare.append(int(parse.group(1)) / 1000)
                continue
            search = re.match(r'  find_next "(.*)" #(\d+): (\d+) ms, status "(.*)", peak ([\d.]+) MB$', line)
            if search:
                key = (search.group(1), "first" if search.group(2) == "1" else "again", search.group(4))
                searches.setdefault(key, []).append(int(search.group(3)) / 1000)
            elif load:
                loads.append(int(load.group(1)) / 1000)
                stretches.append(int(load.group(2)) / 1000)
                peaks.append(float(load.group(3)) * 1e6)
    return (statistics.median(loads), max(peaks), {key: statistics.median(v) for key, v in searches.items()},
            statistics.median(bare), statistics.median(stretches))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", default=os.path.join(ROOT, "build", "bin", "kolvaro-inspect"))
    parser.add_argument("--window", default=os.path.join(ROOT, "build", "bin", "window_load_bench"))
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
        if os.path.exists(args.window):
            command = [args.window]
            for term in SEARCH_TERMS:
                command += ["--search", term]
            load, peak, searches, bare, stretch = measure_window(command + [path], args.runs)
            print(f"  {'bare expat parse':28s} {bare * 1000:8.0f} ms   (in the window's run)")
            print(f"  {'window, every tab filled':28s} {load * 1000:8.0f} ms   peak {peak / 1e6:7.1f} MB"
                  f" ({peak / size:4.2f} x file)")
            print(f"  longest UI-thread stretch    {stretch * 1000:8.0f} ms")
            print(f"  ratio window / bare expat: {load / bare:.2f}   window / python: {load / python[1]:.2f}")
            for (term, which, status), seconds in searches.items():
                print(f"  find_next {term!r:26s} {which:5s} {seconds * 1000:6.0f} ms   {status}")


if __name__ == "__main__":
    main()
