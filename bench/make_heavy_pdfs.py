#!/usr/bin/env python3
"""Two PDFs within every limit that are slow for any PDF library, for the window's figures
(window_load_bench, with --zoom-steps for the page drawing):

  inflating-page.pdf  a few KB; its one page's content inflates (twice deflated) to --inflate
                      bytes of blanks before one line of text, so drawing the page means
                      reading all of them
  damaged-tail.pdf    the hybrid example invoice followed by --damaged bytes of filler and a
                      cross-reference offset that points into it, so that the reader has to scan
                      the whole file to rebuild the object table; the filler is comment lines
                      (each of which makes qpdf's scan read the rest of the file again) or, with
                      --filler binary, random bytes

  bench/make_heavy_pdfs.py [--out-dir DIR] [--inflate 2GiB] [--damaged 500MB] [--filler comments|binary]
"""
import argparse
import os
import re
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
UNITS = {"": 1, "KB": 1000, "MB": 1000**2, "GB": 1000**3, "KIB": 1024, "MIB": 1024**2, "GIB": 1024**3}


def size(text):
    match = re.fullmatch(r"(\d+)\s*([KMG]I?B)?", text.strip(), re.IGNORECASE)
    if not match:
        raise argparse.ArgumentTypeError(f"not a size: {text}")
    return int(match.group(1)) * UNITS[(match.group(2) or "").upper()]


def deflated_blanks(count, tail):
    """`count` blanks and then `tail`, deflated twice, streaming: never the whole in memory."""
    inner = zlib.compressobj(9)
    outer = zlib.compressobj(9)
    chunk = b" " * (16 << 20)
    out = []
    left = count
    while left > 0:
        piece = chunk if left >= len(chunk) else chunk[:left]
        out.append(outer.compress(inner.compress(piece)))
        left -= len(piece)
    out.append(outer.compress(inner.compress(tail) + inner.flush()))
    out.append(outer.flush())
    return b"".join(out)


def pdf(objects):
    """A PDF from object bodies numbered from 1, with a correct cross-reference table."""
    data = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(data)


def inflating_page(inflate):
    content = deflated_blanks(inflate, b"\nBT /F1 24 Tf 72 720 Td (Langsame Seite) Tj ET\n")
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d /Filter [/FlateDecode /FlateDecode] >>\nstream\n" % len(content) + content +
        b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def write_damaged(path, filler, kind):
    """The example hybrid PDF, then filler, then a trailer whose offset points into the filler."""
    with open(os.path.join(ROOT, "examples", "rechnung-zugferd.pdf"), "rb") as source:
        original = source.read()
    line = b"% " + b"x" * 1021 + b"\n"  # comment lines: nothing that looks like an object
    with open(path, "wb") as out:
        out.write(original)
        written = 0
        while written < filler:
            piece = line if kind == "comments" else os.urandom(1 << 20)
            out.write(piece)
            written += len(piece)
        out.write(b"\nstartxref\n%d\n%%%%EOF\n" % (len(original) + filler // 2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out-dir", default=".")
    parser.add_argument("--inflate", type=size, default=size("2GiB"))
    parser.add_argument("--damaged", type=size, default=size("500MB"))
    parser.add_argument("--filler", choices=["comments", "binary"], default="comments")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    inflating = os.path.join(args.out_dir, "inflating-page.pdf")
    with open(inflating, "wb") as out:
        out.write(inflating_page(args.inflate))
    damaged = os.path.join(args.out_dir, "damaged-tail.pdf")
    write_damaged(damaged, args.damaged, args.filler)
    for path in (inflating, damaged):
        print(f"{path}: {os.path.getsize(path):,} bytes")


if __name__ == "__main__":
    main()
