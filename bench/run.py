#!/usr/bin/env python3
"""Measures Tessarow against the codec floor and its peers on a corpus made for the run.

Run through bench/run.sh, which builds the programs first. Every method reorders (or, for the
floor, only decodes and re-encodes) the same sheets; each is timed from start to exit with
several repetitions, and the medians are printed as one table and written as CSV. Nothing
here asserts a time.

usage: run.py --build DIR [--quick] [--reps N] [--corpora batch,big,huge,lpc,palette,collection,update]
              [--csv FILE] [--workdir DIR]

The collection (2,000 LPC-like palette sheets) is measured on its own, Tessarow alone with
-j 1, 4 and all cores, with its user and system time: how the run scales on a whole art
collection. `update` runs it as a pipeline does with --update: a first run into an empty
folder, a run with nothing changed, one after 5 inputs changed and one after --to changed.
"""
import argparse
import csv
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ORDER = "SWNE"
DIRECTIONS = "NESW"
MIB = 1 << 20
# Why a many-process method is not run on a corpus of one sheet: it would only repeat the one-process run.
ONE_SHEET = "one sheet"


class Corpus:
    def __init__(self, name, sheets, width, height, frame, order=ORDER, options=(), prefix="sheet"):
        self.name, self.sheets, self.width, self.height, self.frame = name, sheets, width, height, frame
        self.order, self.options = order, list(options)
        self.names = ["%s-%02d.png" % (prefix, i) for i in range(sheets)]

    def label(self):
        return "%s %d x %dx%d" % (self.name, self.sheets, self.width, self.height)

    def sheet_bytes(self):
        return self.width * self.height * 4


CORPORA = [Corpus("batch", 64, 512, 1024, 64), Corpus("big", 8, 2048, 4096, 128),
           Corpus("huge", 1, 8192, 8192, 256), Corpus("lpc", 32, 832, 1344, 64),
           # LPC-like layers: five blocks in N, W, S, E order and a last row of its own, with
           # partly transparent pixels, so that the options keep every pixel.
           Corpus("palette", 24, 832, 1344, 64, "NWSE", ["--copy-alpha", "--keep-tail"], "layer")]
CORES = os.cpu_count() or 1
# As many sheets as a whole art collection, made by bench/lpc_sheets.cpp.
COLLECTION = Corpus("collection", 2000, 832, 1344, 64)
SCALING_JOBS = sorted({1, 4, CORES})


def headless_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def measure(cmd, cwd, env=None):
    """Runs cmd to its end; returns (seconds, peak resident KiB of its largest process, user
    seconds, system seconds)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        child = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            err.seek(0)
            sys.exit("bench: %s failed with status %d: %s" % (
                os.path.basename(cmd[0]), child.returncode, err.read().decode(errors="replace").strip()))
    return seconds, usage.ru_maxrss, usage.ru_utime, usage.ru_stime


def fresh_dir(path, copy_from=None, names=()):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name in names:
        shutil.copyfile(os.path.join(copy_from, name), os.path.join(path, name))
    return path


def imagemagick_reorder(corpus):
    """convert's arguments between the input and the output file: frame rows cut out, then
    appended top to bottom in N, E, S, W order per block."""
    rows = corpus.height // corpus.frame
    slot_of = [DIRECTIONS.index(letter) for letter in corpus.order]
    order = [4 * block + slot_of.index(k) for block in range(rows // 4) for k in range(4)]
    tail = []
    if "--keep-tail" in corpus.options:
        order += list(range(rows // 4 * 4, rows))  # left in place
    else:
        # Rows below the last whole block come out blank, as Tessarow leaves them.
        for row in range(rows // 4 * 4, rows):
            tail += ["(", "-clone", str(row), "-alpha", "set", "-channel", "RGBA", "-evaluate", "set", "0",
                     "+channel", ")"]
    return ["-crop", "x%d" % corpus.frame, "+repage", "(", "-clone", ",".join(map(str, order)), ")"] + tail + [
        "-delete", "0-%d" % (rows - 1), "-append"]


class Methods:
    """Each method: a key, its label, and a function (corpus, corpus dir, work dir) -> timing."""

    def __init__(self, build, notes):
        self.build = build
        self.notes = notes
        self.convert = self.find_convert()
        self.pillow = self.has_pillow()

    def find_convert(self):
        # Debian's own binary first: a wrapper earlier on PATH would add its start-up to every call.
        convert = shutil.which("convert", path="/usr/bin") or shutil.which("convert")
        if not convert:
            self.notes.append("ImageMagick columns skipped: convert is not installed (package imagemagick)")
        return convert

    def has_pillow(self):
        try:
            import PIL  # noqa: F401
            return True
        except ImportError:
            self.notes.append("Pillow columns skipped: PIL is not importable (package python3-pil)")
            return False

    def available(self, corpus):
        """(key, label, runner, skipped-because) for every method on this corpus."""
        single = corpus.sheets == 1
        same = ONE_SHEET
        yield "tessarow", "Tessarow, headless (s)", self.tessarow, None
        yield "compact", "Tessarow --compact, headless (s)", self.tessarow_compact, None
        if corpus.name == "lpc":
            yield "data", "Tessarow --data, headless (s)", self.tessarow_data, None
            yield "columns", "Tessarow --columns (sheets turned), headless (s)", self.tessarow_columns, None
        yield "floor1", "stb floor, 1 core (s)", self.floor(False), None
        yield "floorN", "stb floor, %d threads (s)" % CORES, self.floor(True), same if single else None
        im = None if self.convert else "not installed"
        yield "im_loop", "ImageMagick convert loop (s)", self.im_loop, im
        yield "im_xargs", "ImageMagick xargs -P %d (s)" % CORES, self.im_xargs, im or (same if single else None)
        pil = None if self.pillow else "not installed"
        yield "pil1", "Pillow, 1 process (s)", self.pillow_run(1), pil
        yield "pilN", "Pillow, %d processes (s)" % CORES, self.pillow_run(CORES), pil or (same if single else None)

    def tessarow(self, corpus, source, work, options=(), folder="tessarow"):
        run = fresh_dir(os.path.join(work, folder), source, corpus.names)
        cmd = [os.path.join(self.build, "src", "tessarow")] + list(options) + corpus.options + [
            corpus.order, "%dx%d" % (corpus.frame, corpus.frame)]
        return measure(cmd + corpus.names, run, headless_env())

    def tessarow_compact(self, corpus, source, work):
        return self.tessarow(corpus, source, work, ["--compact"], "compact")

    def tessarow_data(self, corpus, source, work):
        return self.tessarow(corpus, source, work, ["--data"], "data")

    def tessarow_columns(self, corpus, source, work):
        """The same sheets mirrored about their diagonal (make_corpus's lpc-turned), reordered
        by columns: the same pixels as the rows run."""
        turned = os.path.join(os.path.dirname(source), corpus.name + "-turned")
        return self.tessarow(corpus, turned, work, ["--columns"], "columns")

    def floor(self, all_cores):
        def run(corpus, source, work):
            out = fresh_dir(os.path.join(work, "out"))
            cmd = [os.path.join(self.build, "bench", "codec_floor")] + (["--all-cores"] if all_cores else [])
            return measure(cmd + [out] + corpus.names, source)
        return run

    def im_loop(self, corpus, source, work):
        out = fresh_dir(os.path.join(work, "out"))
        # One convert per sheet, one after another, as a shell loop runs them.
        convert = " ".join(shlex.quote(a) for a in [self.convert, "$f"] + imagemagick_reorder(corpus))
        script = 'out=$1; shift; for f in "$@"; do %s "PNG32:$out/$f" || exit 1; done' % convert.replace(
            "'$f'", '"$f"')
        return measure(["sh", "-c", script, "sh", out] + corpus.names, source)

    def im_xargs(self, corpus, source, work):
        out = fresh_dir(os.path.join(work, "out"))
        names = os.path.join(work, "names")
        with open(names, "w") as f:
            f.write("".join(n + "\n" for n in corpus.names))
        cmd = ["xargs", "-a", names, "-P", str(CORES), "-I", "{}", self.convert, "{}"]
        return measure(cmd + imagemagick_reorder(corpus) + ["PNG32:" + os.path.join(out, "{}")], source)

    def pillow_run(self, processes):
        def run(corpus, source, work):
            out = fresh_dir(os.path.join(work, "out"))
            script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pillow_reorder.py")
            cmd = [sys.executable, script, "--processes", str(processes), corpus.order, str(corpus.frame), out]
            return measure(cmd + corpus.names, source)
        return run


def reorder_milliseconds(build, corpus, source):
    """The reorder alone on one sheet (ms), from draw_benchmark; None when it is not built."""
    program = os.path.join(build, "bench", "draw_benchmark")
    if not os.path.exists(program) or corpus.order != ORDER:
        return None
    result = subprocess.run([program, os.path.join(source, corpus.names[0]), str(corpus.frame),
                             "--benchmark_format=json", "--benchmark_min_time=0.5",
                             "--benchmark_filter=^reorder/"],
                            capture_output=True, text=True, check=True)
    return json.loads(result.stdout)["benchmarks"][0]["real_time"]


def writer_alone(build, corpus, source, reps):
    """png_writer_bench on the corpus's sheets, pinned to one core: median seconds of stb's
    writer and ours over all sheets, or None when taskset is missing."""
    taskset = shutil.which("taskset")
    if not taskset:
        return None
    core = max(os.sched_getaffinity(0))
    result = subprocess.run([taskset, "-c", str(core), os.path.join(build, "bench", "png_writer_bench"),
                             "--reps", str(reps)] + [os.path.join(source, n) for n in corpus.names],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("bench: png_writer_bench failed: %s" % result.stderr.strip())
    return json.loads(result.stdout)


def window_probe(build, folder, reps):
    """Run under xvfb-run: medians of the same run on every sheet of folder, headless and with
    a window."""
    work = tempfile.mkdtemp(prefix="tessarow-window-")
    try:
        names = sorted(os.listdir(folder))
        cmd = [os.path.join(build, "src", "tessarow"), ORDER, "64x64"] + names
        times = {"headless": [], "window": []}
        for _ in range(reps):
            for mode, env in (("headless", headless_env()), ("window", dict(os.environ))):
                run = fresh_dir(os.path.join(work, mode), folder, names)
                times[mode].append(measure(cmd, run, env)[0])
        print(json.dumps({mode: statistics.median(t) for mode, t in times.items()}))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure_window(build, folder, reps, notes):
    if not shutil.which("xvfb-run"):
        notes.append("window not measured: xvfb-run is not installed (package xvfb)")
        return None
    result = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable,
                             os.path.abspath(__file__), "--build", build, "--window-probe", folder,
                             "--reps", str(reps)], capture_output=True, text=True)
    if result.returncode != 0:
        notes.append("window not measured: %s" % result.stderr.strip().splitlines()[-1:])
        return None
    return json.loads(result.stdout.strip().splitlines()[-1])


def measure_scaling(build, source, work, reps):
    """Tessarow headless on the collection with each of SCALING_JOBS, alternating: medians of
    (wall, user, system) seconds by job count."""
    corpus = COLLECTION
    samples = {jobs: [] for jobs in SCALING_JOBS}
    for rep in range(reps):
        for jobs in SCALING_JOBS:
            print("collection, -j %d, repetition %d of %d ..." % (jobs, rep + 1, reps), file=sys.stderr)
            run = fresh_dir(os.path.join(work, "scaling"), source, corpus.names)
            cmd = [os.path.join(build, "src", "tessarow"), "-j", str(jobs), corpus.order,
                   "%dx%d" % (corpus.frame, corpus.frame)] + corpus.names
            seconds, _, user, system = measure(cmd, run, headless_env())
            samples[jobs].append((seconds, user, system))
    return {jobs: tuple(statistics.median(s[k] for s in values) for k in range(3)) for jobs, values in samples.items()}


def measure_update(build, source, work, reps):
    """Tessarow -u -o on the collection, headless, all cores: medians of the wall seconds of
    the first run, a run with nothing changed, one after 5 inputs were touched and one with
    --to changed; and how many sheets the last two wrote (by -v)."""
    corpus = COLLECTION
    runs = {"first": [], "unchanged": [], "5 changed": [], "--to changed": []}
    written = {}
    for rep in range(reps):
        print("collection --update, repetition %d of %d ..." % (rep + 1, reps), file=sys.stderr)
        folder = fresh_dir(os.path.join(work, "update"), source, corpus.names)
        base = [os.path.join(build, "src", "tessarow"), "-v", "-u", "-o", "out", corpus.order,
                "%dx%d" % (corpus.frame, corpus.frame)] + corpus.names
        for key in runs:
            if key == "5 changed":
                for name in corpus.names[::400]:
                    os.utime(os.path.join(folder, name))
            cmd = base[:1] + ["--to", "SWEN"] + base[1:] if key == "--to changed" else base
            with tempfile.TemporaryFile() as err:
                start = time.perf_counter()
                subprocess.run(cmd, cwd=folder, env=headless_env(), stdout=subprocess.DEVNULL, stderr=err, check=True)
                runs[key].append(time.perf_counter() - start)
                err.seek(0)
                written[key] = err.read().decode(errors="replace").count(" -> 'out/")
    return {key: (statistics.median(values), written[key]) for key, values in runs.items()}


def print_update(update, reps):
    first = update["first"][0]
    print("| %s -u -o, median of %d | wall (s) | / first run | sheets written |" % (COLLECTION.label(), reps))
    print("|---|---|---|---|")
    for key, (wall, written) in update.items():
        print("| %s | %.3f | %.3f | %d |" % (key, wall, wall / first, written))


def scaling_rows(scaling):
    rows = []
    wall_one = scaling[1][0]
    for jobs, (wall, user, system) in sorted(scaling.items()):
        rows.append(["-j %d" % jobs, "%.2f" % wall, "%.2f" % user, "%.2f" % system,
                     "%.0f %%" % (100 * system / (user + system)), "%.2fx" % (wall_one / wall)])
    return rows


def print_markdown(header, rows):
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(v.ljust(w) for v, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def print_scaling(rows, reps):
    header = ["%s, median of %d" % (COLLECTION.label(), reps), "wall (s)", "user (s)", "system (s)",
              "system / CPU", "speed-up over -j 1"]
    print_markdown(header, rows)
    print("%d cores, load average %.1f at the end" % (CORES, os.getloadavg()[0]))


def folder_bytes(folder, names):
    return {n: os.path.getsize(os.path.join(folder, n)) for n in names}


# Compares two image files' RGBA pixels with Pillow: exit 0 same, 1 different, 2 no Pillow.
SAME_PIXELS = """
import sys
try:
    from PIL import Image
except ImportError:
    sys.exit(2)
with Image.open(sys.argv[1]) as x, Image.open(sys.argv[2]) as y:
    sys.exit(0 if x.size == y.size and x.convert("RGBA").tobytes() == y.convert("RGBA").tobytes() else 1)
"""


def same_pixels(a, b):
    """Whether two image files decode to the same RGBA pixels (Pillow); None without Pillow.
    Decoded in a process of its own: a child started from a large bench process would count
    the bench's own resident memory in the peak it reports."""
    code = subprocess.run([sys.executable, "-c", SAME_PIXELS, a, b]).returncode
    return None if code == 2 else code == 0


def measure_sizes(corpus, source, work, methods):
    """Bytes per sheet of the inputs, the default and --compact outputs (left in their run
    folders by the last repetition), ImageMagick's own choice of PNG for the same reorder and
    optipng -o2 on the default outputs; and which sheets differ in pixels."""
    sizes = {"inputs": folder_bytes(source, corpus.names),
             "default": folder_bytes(os.path.join(work, "tessarow"), corpus.names),
             "compact": folder_bytes(os.path.join(work, "compact"), corpus.names)}
    differ = {"compact": 0, "imagemagick": 0}
    for n in corpus.names:
        if same_pixels(os.path.join(work, "tessarow", n), os.path.join(work, "compact", n)) is False:
            differ["compact"] += 1
    if methods.convert:
        out = fresh_dir(os.path.join(work, "im-sizes"))
        for n in corpus.names:
            subprocess.run([methods.convert, os.path.join(source, n)] + imagemagick_reorder(corpus) +
                           [os.path.join(out, n)], check=True)
            if same_pixels(os.path.join(work, "tessarow", n), os.path.join(out, n)) is False:
                differ["imagemagick"] += 1
        sizes["imagemagick"] = folder_bytes(out, corpus.names)
    optipng = shutil.which("optipng")
    if optipng:
        out = fresh_dir(os.path.join(work, "optipng"), os.path.join(work, "tessarow"), corpus.names)
        subprocess.run(["xargs", "-P", str(CORES), "-n", "1", optipng, "-quiet", "-o2"],
                       input="\n".join(os.path.join(out, n) for n in corpus.names).encode(), check=True)
        sizes["optipng"] = folder_bytes(out, corpus.names)
    return sizes, differ


def size_rows(corpora, measured):
    def total(c, key):
        per_sheet = measured[c.name][0].get(key)
        return sum(per_sheet.values()) if per_sheet else None

    labels = [("inputs", "inputs (bytes)"), ("default", "default output (bytes)"),
              ("compact", "--compact (bytes)"), ("imagemagick", "ImageMagick, its own PNG (bytes)"),
              ("optipng", "optipng -o2 on default (bytes)")]
    rows = [[label] + [str(total(c, key)) if total(c, key) is not None else "-" for c in corpora]
            for key, label in labels]
    for key, label in labels[1:]:
        rows.append([label.replace(" (bytes)", "") + " / inputs"] + [ratio(total(c, key), total(c, "inputs")) for c in corpora])
    rows.append(["--compact / ImageMagick"] + [ratio(total(c, "compact"), total(c, "imagemagick")) for c in corpora])
    rows.append(["--compact / optipng -o2"] + [ratio(total(c, "compact"), total(c, "optipng")) for c in corpora])
    rows.append(["sheets where --compact > default"] +
                ["%d of %d" % (sum(measured[c.name][0]["compact"][n] > measured[c.name][0]["default"][n]
                                   for n in c.names), c.sheets) for c in corpora])
    rows.append(["sheets whose --compact pixels differ"] + [str(measured[c.name][1]["compact"]) for c in corpora])
    rows.append(["sheets whose ImageMagick pixels differ"] + [str(measured[c.name][1]["imagemagick"]) for c in corpora])
    return rows


def ratio(a, b):
    return "%.3f" % (a / b) if a is not None and b else "-"


def speedup(a, b):
    if a is None or not b:
        return "-"
    return "%.3f (%.1fx %s)" % (a / b, max(b / a, a / b), "faster" if a < b else "slower")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build folder with src/tessarow and bench/")
    parser.add_argument("--quick", action="store_true", help="one repetition, for smoke checks")
    parser.add_argument("--reps", type=int, help="repetitions per method (default 5, quick 1)")
    parser.add_argument("--corpora", default="batch,big,huge,lpc,palette,collection,update", help="comma-separated subset")
    parser.add_argument("--csv", help="where to write the table as CSV")
    parser.add_argument("--workdir", help="folder for corpus and runs (default: a temporary one)")
    parser.add_argument("--window-probe", help=argparse.SUPPRESS)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    reps = args.reps or (1 if args.quick else 5)
    if args.window_probe:
        return window_probe(build, args.window_probe, reps)

    wanted = args.corpora.split(",")
    unknown = [w for w in wanted if w not in [c.name for c in CORPORA + [COLLECTION]] + ["update"]]
    if unknown:
        sys.exit("bench: unknown corpus '%s': use batch, big, huge, lpc, palette, collection or update" % unknown[0])
    corpora = [c for c in CORPORA if c.name in wanted]
    work = args.workdir or tempfile.mkdtemp(prefix="tessarow-bench-")
    # Other work on the machine slows the many-thread runs most; the load shows how much there was.
    notes = ["load average when the run started: %.1f" % os.getloadavg()[0]]
    try:
        corpus_dir = os.path.join(work, "corpus")
        print("making the corpus in %s ..." % corpus_dir, file=sys.stderr)
        # The turned LPC sheets are for the --columns run.
        made = set(wanted) - {"update"} | {"batch"} | ({"lpc-turned"} if "lpc" in wanted else set())
        made |= {COLLECTION.name} if "update" in wanted else set()
        subprocess.run([os.path.join(build, "bench", "make_corpus"), corpus_dir] + sorted(made), check=True)
        methods = Methods(build, notes)
        medians = {}  # (corpus, key) -> (seconds, peak KiB)
        skipped = {}  # (corpus, key) -> why it was not run
        labels = {}
        samples = []
        measured = {}  # corpus -> (bytes per sheet by method, sheets whose pixels differ)
        for corpus in corpora:
            source = os.path.join(corpus_dir, corpus.name)
            runners = []
            for key, label, run, skip in methods.available(corpus):
                labels[key] = label
                if skip:
                    skipped[(corpus.name, key)] = skip
                else:
                    runners.append((key, run))
            timings = {k: [] for k, _ in runners}
            for rep in range(reps):
                for key, run in runners:
                    print("%s, %s, repetition %d of %d ..." % (corpus.name, key, rep + 1, reps), file=sys.stderr)
                    timing = run(corpus, source, os.path.join(work, "run"))
                    timings[key].append(timing)
                    samples.append((corpus.name, key, rep + 1, "%.4f" % timing[0], timing[1]))
            for key, values in timings.items():
                medians[(corpus.name, key)] = (statistics.median(v[0] for v in values),
                                               statistics.median(v[1] for v in values))
            reorder = reorder_milliseconds(build, corpus, source)
            medians[(corpus.name, "reorder")] = (reorder, None)
            print("%s, sizes ..." % corpus.name, file=sys.stderr)
            measured[corpus.name] = measure_sizes(corpus, source, os.path.join(work, "run"), methods)
            print("%s, PNG writers alone ..." % corpus.name, file=sys.stderr)
            writers = writer_alone(build, corpus, source, max(reps, 3))
            if writers:
                medians[(corpus.name, "writer_stb")] = (writers["stb"], None)
                medians[(corpus.name, "writer_ours")] = (writers["ours"], None)
            elif corpus is corpora[0]:
                notes.append("PNG writers alone not measured: taskset is not installed (package util-linux)")
        window = measure_window(build, os.path.join(corpus_dir, "batch"), max(reps * 3, 5), notes) if corpora else None
        scaling = []
        if COLLECTION.name in wanted:
            scaling = scaling_rows(measure_scaling(build, os.path.join(corpus_dir, COLLECTION.name),
                                                   os.path.join(work, "run"), reps))
        update = None
        if "update" in wanted:
            update = measure_update(build, os.path.join(corpus_dir, COLLECTION.name), os.path.join(work, "run"), reps)
        if corpora:
            rows = table_rows(corpora, medians, skipped, labels, methods)
            print_table(corpora, rows, reps, window, notes)
            print()
            sizes = size_rows(corpora, measured)
            print_table(corpora, sizes, "sizes", None, [])
        if scaling:
            print()
            print_scaling(scaling, reps)
        if update:
            print()
            print_update(update, reps)
        if corpora:
            write_csv(args.csv or os.path.join(build, "bench-results.csv"), corpora,
                      rows + [["sizes"]] + sizes + [["scaling"]] + scaling, samples, window)
    finally:
        if not args.workdir:
            shutil.rmtree(work, ignore_errors=True)


def table_rows(corpora, medians, skipped, labels, methods):
    def seconds(c, key):
        value = medians.get((c.name, key))
        return value[0] if value else None

    def cell(c, key):
        value = seconds(c, key)
        if value is not None:
            return "%.2f" % value
        return "(= 1 process)" if skipped.get((c.name, key)) == ONE_SHEET else "-"

    def all_cores(c, key, single):
        return seconds(c, single) if skipped.get((c.name, key)) == ONE_SHEET else seconds(c, key)

    tess = {c.name: seconds(c, "tessarow") for c in corpora}
    compact = {c.name: seconds(c, "compact") for c in corpora}
    rows = [[labels["tessarow"]] + [cell(c, "tessarow") for c in corpora],
            [labels["compact"]] + [cell(c, "compact") for c in corpora],
            ["Tessarow peak memory (MiB)"] + ["%d" % (medians[(c.name, "tessarow")][1] / 1024) for c in corpora],
            ["budget: sheets + %s canvases + 64 MiB" % "/".join(str(min(CORES, c.sheets)) for c in corpora)] +
            ["%d" % ((c.sheets + min(CORES, c.sheets)) * c.sheet_bytes() / MIB + 64) for c in corpora]]
    if "data" in labels:
        rows.append([labels["data"]] + [cell(c, "data") for c in corpora])
        rows.append(["--data / default"] + [ratio(seconds(c, "data"), tess[c.name]) for c in corpora])
        rows.append([labels["columns"]] + [cell(c, "columns") for c in corpora])
        rows.append(["--columns turned / rows"] + [ratio(seconds(c, "columns"), tess[c.name]) for c in corpora])
    for key in ("floor1", "floorN", "im_loop", "im_xargs", "pil1", "pilN"):
        if any(skipped.get((c.name, key)) not in (None, ONE_SHEET) for c in corpora):
            continue
        rows.append([labels[key]] + [cell(c, key) for c in corpora])
    rows.append(["Tessarow / floor %d threads" % CORES] +
                [ratio(tess[c.name], all_cores(c, "floorN", "floor1")) for c in corpora])
    rows.append(["Tessarow / floor 1 core"] + [ratio(tess[c.name], seconds(c, "floor1")) for c in corpora])
    if methods.convert:
        rows.append(["Tessarow / ImageMagick loop"] + [speedup(tess[c.name], seconds(c, "im_loop")) for c in corpora])
        rows.append(["Tessarow / ImageMagick xargs"] +
                    [speedup(tess[c.name], all_cores(c, "im_xargs", "im_loop")) for c in corpora])
    rows.append(["--compact / default"] + [ratio(compact[c.name], tess[c.name]) for c in corpora])
    if methods.convert:
        rows.append(["--compact / ImageMagick xargs"] +
                    [speedup(compact[c.name], all_cores(c, "im_xargs", "im_loop")) for c in corpora])
    if methods.pillow:
        rows.append(["Tessarow / Pillow %d processes" % CORES] +
                    [speedup(tess[c.name], all_cores(c, "pilN", "pil1")) for c in corpora])
    if any(seconds(c, "writer_ours") is not None for c in corpora):
        rows.append(["PNG writer alone, stb's, 1 core (s)"] +
                    ["%.2f" % seconds(c, "writer_stb") if seconds(c, "writer_stb") else "-" for c in corpora])
        rows.append(["PNG writer alone, ours, 1 core (s)"] +
                    ["%.2f" % seconds(c, "writer_ours") if seconds(c, "writer_ours") else "-" for c in corpora])
        rows.append(["our writer / stb's"] +
                    [speedup(seconds(c, "writer_ours"), seconds(c, "writer_stb")) for c in corpora])
    reorder = {c.name: seconds(c, "reorder") for c in corpora}
    if any(v is not None for v in reorder.values()):
        rows.append(["reorder alone, one sheet (ms)"] +
                    ["%.1f" % reorder[c.name] if reorder[c.name] is not None else "-" for c in corpora])
        rows.append(["reorder, all sheets / floor 1 core"] +
                    [ratio(reorder[c.name] * c.sheets / 1000 if reorder[c.name] is not None else None,
                           seconds(c, "floor1")) for c in corpora])
    return rows


def print_table(corpora, rows, reps, window, notes):
    header = [reps if isinstance(reps, str) else "median of %d" % reps] + [c.label() for c in corpora]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(v.ljust(w) for v, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    if window:
        print("\nwindow (xvfb-run, the batch corpus): headless %.3f s, with window %.3f s, difference %+.0f ms" % (
            window["headless"], window["window"], (window["window"] - window["headless"]) * 1000))
    print("%d cores, which is also Tessarow's default worker count" % CORES)
    for note in notes:
        print("note: " + note)


def write_csv(path, corpora, rows, samples, window):
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["measure"] + [c.label() for c in corpora])
        out.writerows(rows)
        if window:
            out.writerow(["window headless (s)", "%.4f" % window["headless"]])
            out.writerow(["window with window (s)", "%.4f" % window["window"]])
    samples_path = os.path.splitext(path)[0] + "-samples.csv"
    with open(samples_path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["corpus", "method", "repetition", "seconds", "peak KiB"])
        out.writerows(samples)
    print("CSV: %s (every sample: %s)" % (path, samples_path))


if __name__ == "__main__":
    main()
