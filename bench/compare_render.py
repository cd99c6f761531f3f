#!/usr/bin/env python3
"""Side-by-side render figures: the first page of real PDFs fitted to a width, drawn by
kolvaro-inspect --render and by pdftoppm at the same resolution, in one run. Prints medians of
whole-process wall and CPU times and the ratios ours/pdftoppm (target at most 1.2), once writing
uncompressed PPM (the drawing itself; the window never encodes an image) and once writing PNG
(where zlib takes most of the time, alike for both), the pixel sizes of both images and how alike
they are (mean absolute difference per channel, 0-255, and the share of pixels that differ by
more than 16 in some channel, over the area both images cover).

  bench/compare_render.py [--inspect build/bin/kolvaro-inspect] [--runs 9] [--widths 1000 1600]
                          [--corpus 4] [FILE...]

Without FILE it takes examples/rechnung-zugferd.pdf and the first --corpus PDFs of the shared
corpus that both programs draw. Needs pdftoppm and pdfinfo (poppler-utils).
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(os.path.dirname(ROOT), "shared", "corpus")


def run(command):
    """(wall seconds, CPU seconds of user and system) of one child process, or None on failure.
    CPU time is the steadier figure on a busy machine; wall time is what the user waits."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        return None
    return elapsed, usage.ru_utime + usage.ru_stime


def first_page_points(path):
    """Width and height of page 1 in points as displayed (crop box, rotation applied)."""
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "1", "-box", path], capture_output=True,
                         text=True, errors="replace").stdout
    crop = re.search(r"Page\s+1 CropBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)", out)
    rot = re.search(r"Page\s+1 rot:\s+(-?\d+)", out)
    if not crop:
        return None
    x1, y1, x2, y2 = (float(v) for v in crop.groups())
    width, height = abs(x2 - x1), abs(y2 - y1)
    if rot and int(rot.group(1)) % 180 != 0:
        width, height = height, width
    return width, height


def read_ppm(path):
    """(width, height, rows of RGB bytes) of a binary PPM with 8-bit channels."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"not an 8-bit binary PPM: {path}")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    stride = width * 3
    return width, height, [data[pos + y * stride:pos + (y + 1) * stride] for y in range(height)]


def similarity(ours, theirs):
    """Mean absolute difference per channel and the share of clearly differing pixels."""
    w = min(ours[0], theirs[0])
    h = min(ours[1], theirs[1])
    total, differing = 0, 0
    for y in range(h):
        a, b = ours[2][y][:3 * w], theirs[2][y][:3 * w]
        if a == b:
            continue
        diffs = [abs(x - z) for x, z in zip(a[:3 * w], b[:3 * w])]
        total += sum(diffs)
        differing += sum(1 for i in range(0, len(diffs), 3) if max(diffs[i:i + 3]) > 16)
    return total / (w * h * 3), differing / (w * h)


def measure(command, runs):
    """Median wall and median CPU time in milliseconds over `runs` runs."""
    results = [run(command) for _ in range(runs)]
    if any(r is None for r in results):
        return None
    return (statistics.median(r[0] for r in results) * 1000,
            statistics.median(r[1] for r in results) * 1000)


def default_files(corpus_count):
    files = [os.path.join(ROOT, "examples", "rechnung-zugferd.pdf")]
    corpus = sorted(p for p in glob.glob(os.path.join(CORPUS, "**", "*.pdf"), recursive=True)
                    if "/fail/" not in p and "corrupt" not in os.path.basename(p))
    return files + corpus[:corpus_count]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", default=os.path.join(ROOT, "build", "bin", "kolvaro-inspect"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--widths", type=int, nargs="+", default=[1000, 1600])
    parser.add_argument("--corpus", type=int, default=4)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    for tool in ("pdftoppm", "pdfinfo"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (Debian package poppler-utils)")
    if not os.access(args.inspect, os.X_OK):
        sys.exit(f"no kolvaro-inspect at {args.inspect} (use --inspect)")

    files = args.files or default_files(args.corpus)
    work = tempfile.mkdtemp(prefix="kolvaro-render-bench-")
    keys = ("PPM wall", "PPM CPU", "PPM CPU net", "PNG wall", "PNG CPU")
    ratios = {key: [] for key in keys}
    # Starting each program without work: ours maps more libraries (qpdf, ICU, expat).
    start_ours = measure([args.inspect, "--version"], args.runs * 2)
    start_theirs = measure(["pdftoppm", "-v"], args.runs * 2)
    print(f"process start alone (wall/CPU ms): kolvaro-inspect {start_ours[0]:.1f}/{start_ours[1]:.1f}, "
          f"pdftoppm {start_theirs[0]:.1f}/{start_theirs[1]:.1f}; 'net' subtracts the CPU figures")
    print(f"{'file':40} {'px':>5} | {'PPM wall ms':>13} {'ratio':>5} | {'PPM CPU ms':>13} {'ratio':>5} "
          f"{'net':>5} | {'PNG wall ms':>13} {'ratio':>5} {'CPU':>5} | {'ours size':>9} "
          f"{'their size':>9} {'MAD':>6} {'differ':>7}")
    try:
        for path in files:
            name = os.path.basename(path)[:40]
            points = first_page_points(path)
            if not points:
                print(f"{name:40} skipped: pdfinfo reads no page size")
                continue
            for width in args.widths:
                scale = width / max(1.0, points[0])
                dpi = repr(scale * 72.0)
                prefix = os.path.join(work, "theirs")
                commands = {}
                for kind in ("ppm", "png"):
                    ours = [args.inspect, "--render", os.path.join(work, "ours." + kind),
                            "--page", "1", "--scale", repr(scale), path]
                    theirs = ["pdftoppm", "-r", dpi, "-f", "1", "-l", "1", "-cropbox",
                              "-singlefile"] + (["-png"] if kind == "png" else []) + [path, prefix]
                    commands[kind] = (ours, theirs)
                # One warm-up each (file cache, shared libraries), then runs in turns.
                if any(run(c) is None for pair in commands.values() for c in pair):
                    print(f"{name:40} {width:5} skipped: a program failed")
                    break
                medians = {}
                for kind, (ours, theirs) in commands.items():
                    ours_runs, their_runs = [], []
                    for _ in range(args.runs):
                        ours_runs.append(run(ours))
                        their_runs.append(run(theirs))
                    medians[kind] = [(statistics.median(r[i] for r in ours_runs) * 1000,
                                      statistics.median(r[i] for r in their_runs) * 1000)
                                     for i in (0, 1)]
                (ppm_wall, ppm_cpu), (png_wall, png_cpu) = medians["ppm"], medians["png"]
                row = {
                    "PPM wall": ppm_wall[0] / ppm_wall[1],
                    "PPM CPU": ppm_cpu[0] / ppm_cpu[1],
                    "PPM CPU net": (ppm_cpu[0] - start_ours[1]) / (ppm_cpu[1] - start_theirs[1]),
                    "PNG wall": png_wall[0] / png_wall[1],
                    "PNG CPU": png_cpu[0] / png_cpu[1],
                }
                for key, value in row.items():
                    ratios[key].append(value)
                ours_img = read_ppm(os.path.join(work, "ours.ppm"))
                their_img = read_ppm(prefix + ".ppm")
                mad, differ = similarity(ours_img, their_img)
                print(f"{name:40} {width:5} | {ppm_wall[0]:6.1f}/{ppm_wall[1]:6.1f} {row['PPM wall']:5.2f} | "
                      f"{ppm_cpu[0]:6.1f}/{ppm_cpu[1]:6.1f} {row['PPM CPU']:5.2f} {row['PPM CPU net']:5.2f} | "
                      f"{png_wall[0]:6.1f}/{png_wall[1]:6.1f} {row['PNG wall']:5.2f} {row['PNG CPU']:5.2f} | "
                      f"{ours_img[0]:>4}x{ours_img[1]:<4} {their_img[0]:>4}x{their_img[1]:<4} "
                      f"{mad:6.3f} {differ * 100:6.2f}%", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for key in keys:
        values = ratios[key]
        if not values:
            continue
        geo = 1.0
        for r in values:
            geo *= r
        geo **= 1.0 / len(values)
        print(f"ratio ours/pdftoppm, {key:11}: geometric mean {geo:.2f}, worst {max(values):.2f} "
              f"(target at most 1.2)")
    print(f"{args.runs} runs of each in turns, medians; sizes are width x height in pixels")


if __name__ == "__main__":
    main()
