#!/usr/bin/env python3
"""Peak memory of Tessarow on big batches and on the largest sheets, against its budget.

Run through bench/run.sh --memory, which builds the programs first. Makes the LPC corpora
(200 and 2,000 sheets of 832 x 1344, the 200 also listed twice) and eight copies of one 16384 x 16384 sheet, runs
Tessarow once on each, headless, with its default budget and job count, and prints the peak
resident memory of each run beside what the budget allows. Nothing here asserts a figure.

usage: memory.py --build DIR [--workdir DIR] [--skip-giant]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
CORES = os.cpu_count() or 1


def sheet_cost(width, height, file_bytes):
    """What Tessarow counts for a sheet in flight: two copies of its pixels, and the file."""
    return 2 * width * height * 4 + height + file_bytes


def default_budget():
    """Half of the physical memory (no cgroup limit or ulimit -v on the benchmark machine)."""
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 2


def run(build, folder, names, frame):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    cmd = [os.path.join(build, "src", "tessarow"), "NWSE", "%dx%d" % (frame, frame)] + names
    start = time.perf_counter()
    child = subprocess.Popen(cmd, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench: tessarow failed: %s" % child.stderr.read().decode(errors="replace"))
    return seconds, usage.ru_maxrss * 1024


def copy_corpus(source, target, names):
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    for name in names:
        shutil.copyfile(os.path.join(source, name), os.path.join(target, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--workdir")
    parser.add_argument("--skip-giant", action="store_true", help="leave out the eight 16384 x 16384 sheets")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = args.workdir or tempfile.mkdtemp(prefix="tessarow-memory-")
    corpora = ["lpc200", "lpc2000"] + ([] if args.skip_giant else ["giant"])
    budget = default_budget()
    rows = []
    notes = ["load average when the run started: %.1f" % os.getloadavg()[0]]
    try:
        corpus_dir = os.path.join(work, "corpus")
        print("making %s in %s ..." % (", ".join(corpora), corpus_dir), file=sys.stderr)
        subprocess.run([os.path.join(build, "bench", "make_corpus"), corpus_dir] + corpora, check=True)
        peaks = {}
        for name in ("lpc200", "lpc2000"):
            source = os.path.join(corpus_dir, name)
            names = sorted(os.listdir(source))
            copy_corpus(source, os.path.join(work, "run"), names)
            print("%s: %d sheets ..." % (name, len(names)), file=sys.stderr)
            seconds, peak = run(build, os.path.join(work, "run"), names, 64)
            largest = max(os.path.getsize(os.path.join(source, n)) for n in names)
            in_flight = min(CORES, len(names)) * sheet_cost(832, 1344, largest)
            peaks[name] = peak
            rows.append(("%d LPC sheets 832 x 1344" % len(names), seconds, peak,
                         "%d MiB (%d sheets of %.1f MiB in flight)" % (
                             in_flight // MIB, min(CORES, len(names)), sheet_cost(832, 1344, largest) / MIB)))
        # Listed twice, every input of the second listing is replaced by an output of the
        # first, so all of them are taken before anything is written.
        names = sorted(os.listdir(os.path.join(corpus_dir, "lpc200")))
        copy_corpus(os.path.join(corpus_dir, "lpc200"), os.path.join(work, "run"), names)
        print("lpc200 listed twice ...", file=sys.stderr)
        seconds, peak = run(build, os.path.join(work, "run"), names + names, 64)
        rows.append(("%d LPC sheets listed twice" % len(names), seconds, peak,
                     "as listed once: %d MiB" % (peaks["lpc200"] // MIB)))
        growth = (peaks["lpc2000"] - peaks["lpc200"]) / MIB
        notes.append("2,000 sheets against 200: %+.1f MiB of peak memory (at most 64 MiB allowed)" % growth)
        if "giant" in corpora:
            source = os.path.join(corpus_dir, "giant")
            target = os.path.join(work, "run")
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            names = ["giant-%d.png" % i for i in range(8)]
            for n in names:
                shutil.copyfile(os.path.join(source, "sheet-00.png"), os.path.join(target, n))
            print("giant: 8 sheets of 16384 x 16384 ...", file=sys.stderr)
            seconds, peak = run(build, target, names, 512)
            cost = sheet_cost(16384, 16384, os.path.getsize(os.path.join(source, "sheet-00.png")))
            rows.append(("8 sheets 16384 x 16384", seconds, peak,
                         "%d MiB budget: %d of %.0f MiB in flight" % (budget // MIB, min(8, budget // cost), cost / MIB)))
        width = max(len(r[0]) for r in rows)
        print("| %-*s | time (s) | peak RSS (MiB) | budget arithmetic |" % (width, "batch"))
        print("|%s|----------|----------------|-------------------|" % ("-" * (width + 2)))
        for label, seconds, peak, arithmetic in rows:
            print("| %-*s | %8.1f | %14d | %s |" % (width, label, seconds, peak // MIB, arithmetic))
        print("default budget: %d MiB (half of %d MiB of physical memory); %d cores, %d jobs" % (
            budget // MIB, 2 * budget // MIB, CORES, CORES))
        for note in notes:
            print("note: " + note)
    finally:
        if not args.workdir:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
