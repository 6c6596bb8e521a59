#!/usr/bin/env python3
"""The whole-collection runs: Tessarow on the collection corpus (2,000 LPC-like palette
sheets) as a user converts a whole pack, `-q -j J --lossless -o OUT NWSE 64x64`, with all
cores and with -j 4, and with `--compact`; beside it the Pillow pool that keeps palette
sheets as palette (`pillow_reorder.py --keep-palette`, one process per core). Outputs go
to a folder on disk next to the corpus, emptied before each run (not timed).

Each build given is run in turn within every repetition, so that builds compare side by
side under the same load. Prints medians of wall, user and system time, the CPU limit
(user / cores), wall over that limit, system time as a share of CPU, -j 4 over all cores,
peak memory (the largest resident size of the run's processes) and the output's bytes.

usage: collection.py --build DIR [--build DIR ...] [--reps N] [--work DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

from run import CORES, headless_env, measure, print_markdown

HERE = os.path.dirname(os.path.abspath(__file__))


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[-1].strip())
    parser.add_argument("--build", action="append", required=True)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--work", default=os.path.join(os.getcwd(), "build-bench", "collection-work"))
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.build]
    os.makedirs(args.work, exist_ok=True)
    corpus = os.path.join(args.work, "collection")
    if not os.path.isdir(corpus):
        subprocess.run([os.path.join(builds[0], "bench", "make_corpus"), args.work, "collection"], check=True)
    names = sorted(os.listdir(corpus))
    out = os.path.join(args.work, "out")

    methods = []
    for name, build in zip(args.build, builds):
        tessarow = os.path.join(build, "src", "tessarow")
        for label, extra in [("-j %d" % CORES, ["-j", str(CORES)]), ("-j 4", ["-j", "4"]),
                             ("--compact -j %d" % CORES, ["-j", str(CORES), "--compact"])]:
            methods.append(("%s %s" % (name, label),
                            [tessarow, "-q", "--lossless", "-o", out] + extra + ["NWSE", "64x64"] + names))
    methods.append(("Pillow pool, palettes kept, %d processes" % CORES,
                    [sys.executable, os.path.join(HERE, "pillow_reorder.py"), "--processes", str(CORES),
                     "--keep-palette", "NWSE", "64", out] + names))

    samples = {label: [] for label, _ in methods}
    sizes = {}
    loads = [os.getloadavg()[0]]
    for rep in range(args.reps):
        for label, cmd in methods:
            print("%s, repetition %d of %d ..." % (label, rep + 1, args.reps), file=sys.stderr)
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            subprocess.run(["sync"], check=True)
            seconds, peak_kib, user, system = measure(cmd, corpus, headless_env())
            samples[label].append((seconds, user, system, peak_kib / 1024))
            sizes[label] = folder_bytes(out)
        loads.append(os.getloadavg()[0])
    shutil.rmtree(out, ignore_errors=True)

    header = ["collection %d x 832x1344, median of %d" % (len(names), args.reps), "wall (s)", "user (s)",
              "system (s)", "user / cores (s)", "wall / (user / cores)", "system / CPU", "peak RSS (MiB)",
              "output (bytes)"]
    rows = []
    for label, _ in methods:
        wall, user, system, rss = (statistics.median(s[k] for s in samples[label]) for k in range(4))
        rows.append([label, "%.2f" % wall, "%.2f" % user, "%.2f" % system, "%.2f" % (user / CORES),
                     "%.2f" % (wall / (user / CORES)), "%.0f %%" % (100 * system / (user + system)),
                     "%.0f" % rss, str(sizes[label])])
    print_markdown(header, rows)
    print("%d cores; load average %s at the start and after each repetition"
          % (CORES, ", ".join("%.1f" % l for l in loads)))


if __name__ == "__main__":
    main()
