#!/usr/bin/env python3
"""Pillow doing Tessarow's reorder, for comparison: every block's frame rows are cut out and
pasted back in N, E, S, W order onto a transparent sheet, which is saved as PNG under the
input's file name in OUTDIR.

usage: pillow_reorder.py [--processes N] ORDER FRAME_HEIGHT OUTDIR FILE...
"""
import multiprocessing
import os
import sys

from PIL import Image

DIRECTIONS = "NESW"


def reorder(job):
    order, frame_height, outdir, path = job
    sheet = Image.open(path).convert("RGBA")
    width, height = sheet.size
    out = Image.new("RGBA", sheet.size, (0, 0, 0, 0))
    block = 4 * frame_height
    for base in range(0, height // block * block, block):
        for slot, letter in enumerate(order):
            source = base + slot * frame_height
            out.paste(sheet.crop((0, source, width, source + frame_height)),
                      (0, base + DIRECTIONS.index(letter) * frame_height))
    out.save(os.path.join(outdir, os.path.basename(path)), "PNG")


def main(args):
    processes = 1
    if args[:1] == ["--processes"]:
        processes, args = int(args[1]), args[2:]
    if len(args) < 4:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    order, frame_height, outdir, files = args[0], int(args[1]), args[2], args[3:]
    jobs = [(order, frame_height, outdir, f) for f in files]
    if processes == 1:
        for job in jobs:
            reorder(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            for _ in pool.imap_unordered(reorder, jobs):
                pass


if __name__ == "__main__":
    main(sys.argv[1:])
