#!/usr/bin/env python3
"""Pillow doing Tessarow's reorder, for comparison: every block's frame rows are cut out and
pasted back in N, E, S, W order onto a transparent sheet, which is saved as PNG under the
input's file name in OUTDIR.

With --keep-palette each sheet stays in its own mode: a palette sheet is cropped and pasted
as palette indices and saved with its palette and transparency (Pillow's defaults
otherwise), as a user who wants small files would write it. Its blank rows are index 0.

usage: pillow_reorder.py [--processes N] [--keep-palette] ORDER FRAME_HEIGHT OUTDIR FILE...
"""
import multiprocessing
import os
import sys

from PIL import Image

DIRECTIONS = "NESW"


def reorder(job):
    order, frame_height, outdir, path, keep_palette = job
    sheet = Image.open(path)
    saved = {}
    if keep_palette:
        sheet.load()
        out = Image.new(sheet.mode, sheet.size)
        if sheet.mode == "P":
            out.putpalette(sheet.getpalette())
        if "transparency" in sheet.info:
            saved["transparency"] = sheet.info["transparency"]
    else:
        sheet = sheet.convert("RGBA")
        out = Image.new("RGBA", sheet.size, (0, 0, 0, 0))
    width, height = sheet.size
    block = 4 * frame_height
    for base in range(0, height // block * block, block):
        for slot, letter in enumerate(order):
            source = base + slot * frame_height
            out.paste(sheet.crop((0, source, width, source + frame_height)),
                      (0, base + DIRECTIONS.index(letter) * frame_height))
    out.save(os.path.join(outdir, os.path.basename(path)), "PNG", **saved)


def main(args):
    processes = 1
    keep_palette = False
    while args[:1] in (["--processes"], ["--keep-palette"]):
        if args[0] == "--processes":
            processes, args = int(args[1]), args[2:]
        else:
            keep_palette, args = True, args[1:]
    if len(args) < 4:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    order, frame_height, outdir, files = args[0], int(args[1]), args[2], args[3:]
    jobs = [(order, frame_height, outdir, f, keep_palette) for f in files]
    if processes == 1:
        for job in jobs:
            reorder(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            for _ in pool.imap_unordered(reorder, jobs):
                pass


if __name__ == "__main__":
    main(sys.argv[1:])
