#!/usr/bin/env python3
"""The frame budget: the demo run headless, its frames per second and the time per video frame
of each part of the machine, for one build or for two side by side.

    frame_bench.py BUILD [BASELINE_BUILD] [--frames N] [--repeats R] [--profiles P]

Each build runs the demo interpreter-only (--interp) and, when its program has recompiled entry
points, natively as well. The timed runs of all builds and modes are interleaved, R rounds of
them, and medians are reported, so a change of the machine's load touches every column alike.

The per-part times come from `perf record` sampling the real binary on its CPU-time clock (one
sample per PERIOD_NS of CPU time). Every sample is given to the part that owns the function it
landed in, by the source file the binary's symbol table names for that function: code inlined
into a function counts for that function's part. The samples of a run of 0 frames (start-up and
shut-down) are taken away, so the figures are per video frame of the frame loop alone. Each
part's share of the samples is applied to the CPU time per frame of the timed runs (also
without start-up), since sampling itself makes the profiled runs a little slower.

Where a build has bench/frame/render_timing (the demo with every video_render_line call
timed), its mean renderer time per frame is shown as well, a median over the timed rounds.
"""

import argparse
import bisect
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PERIOD_NS = 100000  # one sample per 100 us of CPU time; shorter periods slow the run down

# The parts, in report order: (label, test on the function's source path relative to the
# repository, or on the shared object's name for code outside the binary).
PARTS = [
    # Translated programs are written into the build directory, wherever that is.
    ("68000 native", lambda f: f.startswith("generated/") or "_program/unit" in f),
    ("68000 interpreted", lambda f: f.startswith("lib/m68k/") or f == "exec/interp_bridge.cpp"),
    ("68000 dispatch", lambda f: f.startswith("exec/")),
    ("68000 bus and ports", lambda f: f.startswith("bus/")),
    ("Z80", lambda f: f.startswith("lib/z80/") or f == "audio/sound_cpu.cpp" or
     f.startswith("libz80ex")),
    ("YM2610 FM", lambda f: f == "lib/ym2610/ym_fm.cpp"),
    ("YM2610 SSG", lambda f: f == "lib/ym2610/ym_ssg.cpp"),
    ("YM2610 ADPCM", lambda f: f == "lib/ym2610/ym_adpcm.cpp"),
    ("YM2610 chip other", lambda f: f.startswith("lib/ym2610/")),
    ("YM2610 ports, timers", lambda f: f == "audio/ym.cpp"),
    ("sample stream", lambda f: f == "audio/stream.cpp"),
    ("renderer", lambda f: f == "video/render.cpp"),
    ("video chip, palette", lambda f: f.startswith("video/")),
    ("host", lambda f: f.startswith("host/")),
    ("frame loop", lambda f: f.startswith("startup/")),
    ("C and C++ libraries", lambda f: re.match(r"(libc|libm|libstdc\+\+|libgcc|ld-linux)", f)),
    ("kernel", lambda f: f.startswith("[kernel")),
]
OTHER = "other"
# Sums printed under the parts.
GROUPS = [
    ("68000 with bus", ["68000 native", "68000 interpreted", "68000 dispatch",
                        "68000 bus and ports"]),
    ("sound side", ["Z80", "YM2610 FM", "YM2610 SSG", "YM2610 ADPCM", "YM2610 chip other",
                    "YM2610 ports, timers", "sample stream"]),
]


def part_of(path):
    for label, test in PARTS:
        if test(path):
            return label
    return OTHER


class Build:
    def __init__(self, directory, name):
        self.dir = os.path.abspath(directory)
        self.name = name
        self.demo = os.path.join(self.dir, "quillon-demo")
        self.roms = os.path.join(self.dir, "demo", "roms")
        if not os.access(self.demo, os.X_OK):
            sys.exit("error: no quillon-demo in %s" % self.dir)
        self.render_timing = os.path.join(self.dir, "bench", "frame", "render_timing")
        if not os.access(self.render_timing, os.X_OK):
            self.render_timing = None
        self.source_root = self.find_source_root()
        self.symbols = self.read_symbols()

    def find_source_root(self):
        with open(os.path.join(self.dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
        return ""

    def read_symbols(self):
        """Function start addresses of the binary with the part of each (nm -l reads the line
        table for the file names)."""
        out = subprocess.run(["nm", "-n", "-l", "--defined-only", self.demo],
                             capture_output=True, text=True, check=True).stdout
        starts, parts = [], []
        prefix = self.source_root.rstrip("/") + "/"
        for line in out.splitlines():
            fields = line.split(None, 2)
            if len(fields) < 3 or fields[1] not in "tTwW":
                continue
            path = fields[2].split("\t")[-1] if "\t" in fields[2] else ""
            path = path.rsplit(":", 1)[0]
            rel = path[len(prefix):] if path.startswith(prefix) else ""
            starts.append(int(fields[0], 16))
            parts.append(part_of(rel) if rel else part_of(path) if path else OTHER)
        return starts, parts

    def entry_points(self):
        """The number of recompiled entry points the start banner names."""
        r = subprocess.run([self.demo, "--rom-path", self.roms, "--headless", "--frames", "0"],
                           capture_output=True, text=True)
        m = re.search(r": (\d+) recompiled entry points", r.stderr)
        return int(m.group(1)) if m else 0

    def command(self, mode, frames, program=None):
        cmd = [program or self.demo, "--rom-path", self.roms, "--headless", "--frames",
               str(frames)]
        return cmd + (["--interp"] if mode == "interp" else [])

    def renderer_us(self, mode, frames):
        """The timed renderer's mean per frame, or None without the timed program."""
        if not self.render_timing:
            return None
        r = subprocess.run(self.command(mode, frames, self.render_timing),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        m = re.search(r"\[render\] \d+ frames: ([0-9.]+) us per frame mean", r.stderr)
        return float(m.group(1)) if m else None


def timed_run(cmd):
    """Wall-clock and CPU seconds of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0:
        sys.exit("error: %s ended with status %d" % (" ".join(cmd), r.returncode))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def profiled_run(build, cmd, workdir):
    """Samples per part of one run under perf."""
    data = os.path.join(workdir, "perf.data")
    r = subprocess.run(["perf", "record", "-q", "-o", data, "-e", "task-clock",
                        "-c", str(PERIOD_NS), "--"] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("error: perf record failed: %s" % r.stderr.strip())
    script = subprocess.run(["perf", "script", "-i", data, "-F", "ip,dso", "--show-mmap-events"],
                            capture_output=True, text=True, check=True).stdout
    counts = {}
    base = None  # where the binary's first executable segment is mapped, and its file offset
    starts, parts = build.symbols
    demo_real = os.path.realpath(build.demo)
    for line in script.splitlines():
        if "PERF_RECORD_MMAP" in line:
            m = re.search(r"\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+|0) .*\]: r-xp (\S+)",
                          line)
            if m and os.path.realpath(m.group(4)) == demo_real:
                base = (int(m.group(1), 16), int(m.group(3), 16))
            continue
        fields = line.split()
        if len(fields) < 2:
            continue
        ip = int(fields[0], 16)
        dso = fields[1].strip("()")
        if os.path.realpath(dso) == demo_real and base is not None:
            # The symbol table holds addresses of the unrelocated file; its text lies at its
            # file offset in a position-independent program.
            address = ip - base[0] + base[1]
            i = bisect.bisect_right(starts, address) - 1
            part = parts[i] if i >= 0 else OTHER
        else:
            part = part_of(os.path.basename(dso))
        counts[part] = counts.get(part, 0) + 1
    return counts


def median(values):
    return statistics.median(values) if values else 0.0


def main():
    ap = argparse.ArgumentParser(description="The demo's frame budget, per part.")
    ap.add_argument("build")
    ap.add_argument("baseline", nargs="?")
    ap.add_argument("--frames", type=int, default=3000)
    ap.add_argument("--repeats", type=int, default=5, help="timed rounds")
    ap.add_argument("--profiles", type=int, default=3, help="profiled rounds")
    args = ap.parse_args()

    builds = [Build(args.build, "build")]
    if args.baseline:
        builds.append(Build(args.baseline, "baseline"))
    runs = []  # (build, mode)
    for b in builds:
        modes = ["interp"] + (["native"] if b.entry_points() > 0 else [])
        runs += [(b, m) for m in modes]
    labels = ["%s %s" % (b.name, m) for b, m in runs]
    for b in builds:
        print("%-8s %s" % (b.name, b.dir))
    print("frames per run %d, %d timed rounds, %d profiled rounds, interleaved" %
          (args.frames, args.repeats, args.profiles))

    walls = {l: [] for l in labels}
    cpus = {l: [] for l in labels}
    timed_renderer = {l: [] for l in labels}
    for _ in range(args.repeats):
        for (b, m), l in zip(runs, labels):
            w0, c0 = timed_run(b.command(m, 0))
            w, c = timed_run(b.command(m, args.frames))
            walls[l].append((w, w - w0))
            cpus[l].append(c - c0)  # start-up and shut-down taken away
            us = b.renderer_us(m, args.frames)
            if us is not None:
                timed_renderer[l].append(us)

    samples = {l: {} for l in labels}  # part -> samples per frame, one value a round
    with tempfile.TemporaryDirectory() as work:
        for _ in range(args.profiles):
            for (b, m), l in zip(runs, labels):
                empty = profiled_run(b, b.command(m, 0), work)
                full = profiled_run(b, b.command(m, args.frames), work)
                for part in set(full) | set(empty):
                    n = max(full.get(part, 0) - empty.get(part, 0), 0)
                    samples[l].setdefault(part, []).append(n / args.frames)
    cpu_us = {l: 1e6 * median(cpus[l]) / args.frames for l in labels}

    width = max(22, max(len(l) for l in labels) + 2)
    print()
    print("%-24s" % "" + "".join("%*s" % (width, l) for l in labels))

    def row(name, values, fmt):
        print("%-24s" % name + "".join("%*s" % (width, fmt % v) for v in values))

    row("frames per second", [args.frames / median([w for w, _ in walls[l]]) for l in labels],
        "%.0f")
    row("  without start-up", [args.frames / median([f for _, f in walls[l]]) for l in labels],
        "%.0f")
    row("CPU us per frame", [cpu_us[l] for l in labels], "%.1f")
    print()
    print("us per video frame (CPU time of the timed runs, shared out as the samples fall)")
    names = [label for label, _ in PARTS] + [OTHER]
    med = {}
    for l in labels:
        m = {p: median(samples[l].get(p, [])) for p in names}
        total = sum(m.values()) or 1.0
        med[l] = {p: cpu_us[l] * m[p] / total for p in names}
    for p in names:
        row("  " + p, [med[l][p] for l in labels], "%.1f")
    for g, members in GROUPS:
        row(g, [sum(med[l][p] for p in members) for l in labels], "%.1f")
    if any(timed_renderer[l] for l in labels):
        row("renderer, timed build", [median(timed_renderer[l]) if timed_renderer[l] else
                                      float("nan") for l in labels], "%.1f")
    if args.baseline:
        print()
        for b, m in runs:
            if b.name != "build":
                continue
            base = "baseline %s" % m
            if base in walls:
                mine = args.frames / median([f for _, f in walls["build %s" % m]])
                theirs = args.frames / median([f for _, f in walls[base]])
                print("%s: %.2f times the baseline's frames per second" % (m, mine / theirs))


if __name__ == "__main__":
    main()
