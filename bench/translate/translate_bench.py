#!/usr/bin/env python3
"""Native against interpreted: the demo and a CPU-bound 68000 scene (the long exerciser), each run
translated and with --interp, with the time per video frame of each part of the machine, the
68000's emulated cycles per second in both modes and their ratio; and, with --compile, the time
that translating and compiling the demo's program adds to a build.

    translate_bench.py BUILD [--repeats R] [--compile JOBS]

Per-part times come from `perf record` sampling the real binary on its CPU-time clock; each
sample goes to the part whose source file (from the binary's line table) holds the function it
landed in. Each part's share is applied to the CPU time per frame of unsampled runs, from which
the CPU time of a run of 0 frames (start-up and shut-down) is taken away. Runs of both modes are
interleaved and medians reported, so that the machine's load touches both alike.
"""

import argparse
import bisect
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PERIOD_NS = 50000
PROFILES = 3
FRAME_CYCLES = 202752

PARTS = [
    ("68000 native", lambda f: "_program/unit" in f),
    ("68000 interpreted", lambda f: f.startswith("lib/m68k/") or f == "exec/interp_bridge.cpp"),
    ("68000 dispatch", lambda f: f.startswith("exec/")),
    ("68000 bus", lambda f: f.startswith("bus/")),
    ("Z80", lambda f: f.startswith("lib/z80/") or f == "audio/sound_cpu.cpp" or
     f.startswith("libz80ex")),
    ("sound chip", lambda f: f.startswith("lib/ym2610/") or f.startswith("audio/")),
    ("renderer", lambda f: f.startswith("video/")),
    ("host", lambda f: f.startswith("host/") or f.startswith("startup/")),
]
CPU_PARTS = ["68000 native", "68000 interpreted", "68000 dispatch", "68000 bus"]


def part_of(path):
    for label, test in PARTS:
        if test(path):
            return label
    return "other"


class Scene:
    def __init__(self, name, program, roms, frames):
        self.name, self.program, self.roms, self.frames = name, program, roms, frames
        if not os.access(program, os.X_OK):
            sys.exit("error: no %s" % program)
        self.symbols = read_symbols(program)

    def command(self, mode, frames):
        cmd = [self.program, "--rom-path", self.roms, "--headless", "--frames", str(frames)]
        return cmd + (["--interp"] if mode == "interp" else [])


def source_root(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip().rstrip("/") + "/"
    return "/"


ROOT = "/"


def read_symbols(program):
    out = subprocess.run(["nm", "-n", "-l", "--defined-only", program], capture_output=True,
                         text=True, check=True).stdout
    starts, parts = [], []
    for line in out.splitlines():
        fields = line.split(None, 2)
        if len(fields) < 3 or fields[1] not in "tTwW":
            continue
        path = fields[2].split("\t")[-1].rsplit(":", 1)[0] if "\t" in fields[2] else ""
        rel = path[len(ROOT):] if path.startswith(ROOT) else path
        starts.append(int(fields[0], 16))
        parts.append(part_of(rel) if path else "other")
    return starts, parts


def cpu_seconds(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0:
        sys.exit("error: %s ended with status %d" % (" ".join(cmd), r.returncode))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def samples(scene, cmd, workdir):
    data = os.path.join(workdir, "perf.data")
    r = subprocess.run(["perf", "record", "-q", "-o", data, "-e", "task-clock", "-c",
                        str(PERIOD_NS), "--"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("error: perf record failed: %s" % r.stderr.strip())
    script = subprocess.run(["perf", "script", "-i", data, "-F", "ip,dso", "--show-mmap-events"],
                            capture_output=True, text=True, check=True).stdout
    counts, base = {}, None
    starts, parts = scene.symbols
    real = os.path.realpath(scene.program)
    for line in script.splitlines():
        if "PERF_RECORD_MMAP" in line:
            m = re.search(r"\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+|0) .*\]: r-xp (\S+)",
                          line)
            if m and os.path.realpath(m.group(4)) == real:
                base = (int(m.group(1), 16), int(m.group(3), 16))
            continue
        fields = line.split()
        if len(fields) < 2:
            continue
        ip, dso = int(fields[0], 16), fields[1].strip("()")
        if os.path.realpath(dso) == real and base is not None:
            i = bisect.bisect_right(starts, ip - base[0] + base[1]) - 1
            part = parts[i] if i >= 0 else "other"
        else:
            part = part_of(os.path.basename(dso))
        counts[part] = counts.get(part, 0) + 1
    return counts


def measure(scene, repeats, workdir):
    """Per mode: CPU us per frame, and per-part us per frame."""
    modes = ["native", "interp"]
    cpu = {m: [] for m in modes}
    for _ in range(repeats):
        for m in modes:
            full = cpu_seconds(scene.command(m, scene.frames))
            empty = cpu_seconds(scene.command(m, 0))
            cpu[m].append((full - empty) * 1e6 / scene.frames)
    result = {}
    for m in modes:
        # The samples of several profiled runs, summed, so that short runs get enough of them.
        full, empty = {}, {}
        for _ in range(PROFILES):
            for total, frames in ((full, scene.frames), (empty, 0)):
                for p, n in samples(scene, scene.command(m, frames), workdir).items():
                    total[p] = total.get(p, 0) + n
        loop = {p: max(0, full.get(p, 0) - empty.get(p, 0)) for p in set(full) | set(empty)}
        total = sum(loop.values()) or 1
        per_frame = statistics.median(cpu[m])
        result[m] = (per_frame, {p: per_frame * n / total for p, n in loop.items()})
    return result


def report(scene, result):
    print("\n%s, %d frames (us per video frame, medians)" % (scene.name, scene.frames))
    labels = [p for p, _ in PARTS] + ["other"]
    print("  %-20s %12s %12s" % ("part", "native", "interpreted"))
    for p in labels:
        print("  %-20s %12.1f %12.1f" % (p, result["native"][1].get(p, 0.0),
                                         result["interp"][1].get(p, 0.0)))
    cpu = {m: sum(result[m][1].get(p, 0.0) for p in CPU_PARTS) for m in result}
    print("  %-20s %12.1f %12.1f" % ("68000 with bus", cpu["native"], cpu["interp"]))
    print("  %-20s %12.1f %12.1f" % ("whole frame", result["native"][0], result["interp"][0]))
    for m in result:
        fps = 1e6 / result[m][0] if result[m][0] else 0
        rate = FRAME_CYCLES / (cpu[m] * 1e-6) / 1e6 if cpu[m] else 0
        print("  %-11s %8.0f frames per second, 68000 at %8.0f million emulated cycles per "
              "second" % (m, fps, rate))
    if cpu["native"]:
        print("  native 68000 runs %.1f times the interpreter's emulated cycles per second"
              % (cpu["interp"] / cpu["native"]))
    share = {m: cpu[m] / result[m][0] if result[m][0] else 0 for m in result}
    print("  68000 share of a frame: native %.1f %%, interpreted %.1f %% (ratio %.2f)"
          % (100 * share["native"], 100 * share["interp"],
             share["native"] / share["interp"] if share["interp"] else 0))


def compile_time(build, jobs):
    """Seconds to translate the demo and compile and link its program, the runtime being built."""
    shutil.rmtree(os.path.join(build, "generated/qdemo/quillon-demo_program"), ignore_errors=True)
    objects = os.path.join(build, "generated/qdemo/CMakeFiles/quillon-demo.dir")
    for root, _, files in os.walk(objects):
        for f in files:
            if f.endswith(".o"):
                os.remove(os.path.join(root, f))
    start = time.perf_counter()
    subprocess.run(["cmake", "--build", build, "--target", "quillon-demo", "-j", str(jobs)],
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    global ROOT
    ap = argparse.ArgumentParser(description="Native against interpreted 68000 code.")
    ap.add_argument("build")
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--compile", type=int, metavar="JOBS", default=0,
                    help="also time translating and compiling the demo's program")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    ROOT = source_root(build)
    integ = os.path.join(build, "tests", "integration")
    scenes = [
        Scene("demo", os.path.join(build, "quillon-demo"), os.path.join(build, "demo", "roms"),
              3000),
        # The long exerciser keeps the 68000 busy for its first 2,000 or so frames.
        Scene("exerciser (CPU-bound)", os.path.join(integ, "integ_native_exerciser_long"),
              os.path.join(integ, "roms", "exerciser_long"), 2000),
    ]
    with tempfile.TemporaryDirectory() as workdir:
        for s in scenes:
            report(s, measure(s, args.repeats, workdir))
    if args.compile:
        print("\ntranslating and compiling the demo's program with %d jobs: %.1f s"
              % (args.compile, compile_time(build, args.compile)))


if __name__ == "__main__":
    main()
