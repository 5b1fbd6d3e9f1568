#!/usr/bin/env python3
"""The translator alone: wall time and peak memory of quillon's translator (the test game's build,
integ_translate) on a program ROM whose code is one long run of zero words (each one
`ori.b #0,d0`) entered at its start, the same run entered at ten places, program ROMs of zeros
with a misses list of 1,000,000 addresses, and the random ROM sets of the tests after their two
misses rounds.

    translate_time.py BUILD [--timeout SECONDS] [--sizes KB,...] [--entries N,...]

The zero runs start right after the program ROM's vectors at 0x100 and end with the words of
0xFF that stand for empty ROM; the system ROM is all 0xFF, so that no system vector is an entry
point. Each size of the list is translated once per entry count, up to the first size that
exceeds the timeout, to show how the time grows with the run. Each random ROM set is translated
with the misses list its last round used, into a fresh folder, as the build does. Every
translation writes into a temporary folder that is removed at the end.
"""

import argparse
import itertools
import os
import re
import signal
import struct
import subprocess
import shutil
import sys
import tempfile
import time

PROGRAM_ROM = 0x100000
BANKS = 0x200000
SYSTEM_ROM = 0x20000
CODE_START = 0x100
ZERO_RUN_KB = 768
MISSES_COUNT = 1000000


def swapped(data):
    """Program and system files store each word low byte first."""
    out = bytearray(data)
    out[0::2], out[1::2] = data[1::2], data[0::2]
    return bytes(out)


def zero_run_set(folder, run_bytes, entries):
    """A ROM set of the test game whose vectors enter a run of zero words at `entries` places
    spread over it, evenly and at instruction boundaries."""
    os.makedirs(folder, exist_ok=True)
    step = run_bytes // entries // 4 * 4
    places = [CODE_START + k * step for k in range(entries)]
    rom = bytearray(b"\xff" * PROGRAM_ROM)
    rom[0:4] = struct.pack(">I", 0x10F000)
    for v in range(1, 64):
        rom[4 * v:4 * v + 4] = struct.pack(">I", places[(v - 1) % entries])
    rom[CODE_START:CODE_START + run_bytes] = bytes(run_bytes)
    # The rest of the set only has to be there (the translator checks the whole set as quillon
    # does), at the sizes the test game's descriptor and the loaders ask for.
    files = {"it-p1.bin": swapped(bytes(rom)), "it-p2.bin": b"\xff" * BANKS,
             "vksys.bin": b"\xff" * SYSTEM_ROM, "vkfix.bin": bytes(0x20000),
             "vksnd.bin": bytes(0x20000), "vkzoom.bin": bytes(0x10000),
             "it-c1.bin": bytes(0x1000), "it-c2.bin": bytes(0x1000), "it-s1.bin": bytes(0x20000),
             "it-m1.bin": bytes(0x10000), "it-v1.bin": bytes(0x1000)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def zero_set_with_misses(folder, misses_path, count):
    """A ROM set whose program ROMs are all 0x00, and a misses list of `count` distinct even
    addresses over the program ROM's window and then the bank window."""
    zero_run_set(folder, 0, 1)
    with open(os.path.join(folder, "it-p1.bin"), "wb") as f:
        f.write(bytes(PROGRAM_ROM))
    with open(os.path.join(folder, "it-p2.bin"), "wb") as f:
        f.write(bytes(BANKS))
    # Written a line at a time: the translator's peak memory is measured on a child of this
    # process, which counts what the child had before it started the translator.
    with open(misses_path, "w") as f:
        for k, a in enumerate(itertools.chain(range(0x80, PROGRAM_ROM, 2), range(0x200000, 0x300000, 2))):
            if k == count:
                break
            f.write("%06X\n" % a)


def translate(translator, roms, misses, out, timeout):
    """(wall seconds, peak resident MB, the translator's summary line or why it stopped, whether
    the timeout stopped it)."""
    cmd = [translator, "--rom-path", roms, "--out", out, "--game", "integ"]
    for m in misses:
        cmd += ["--misses", m]
    err = os.path.join(os.path.dirname(out), os.path.basename(out) + ".stderr")
    start = time.perf_counter()
    with open(err, "w") as f:
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=f)
    killed = False
    while True:
        done, status, usage = os.wait4(p.pid, os.WNOHANG)
        if done:
            break
        if time.perf_counter() - start > timeout:
            os.kill(p.pid, signal.SIGKILL)
            done, status, usage = os.wait4(p.pid, 0)
            killed = True
            break
        time.sleep(0.01)
    p.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    wall = time.perf_counter() - start
    with open(err) as f:
        text = f.read()
    os.remove(err)
    summary = re.search(r"\[translate\].*", text)
    if killed:
        line = "stopped after the timeout"
    elif os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 and summary:
        line = summary.group(0)
    else:
        line = "failed (status %d): %s" % (os.waitstatus_to_exitcode(status), text.strip()[-200:])
    return wall, usage.ru_maxrss / 1024.0, line, killed


def output_bytes(folder):
    total = 0
    for name in os.listdir(folder):
        if name.endswith(".cpp"):
            total += os.path.getsize(os.path.join(folder, name))
    return total


def main():
    ap = argparse.ArgumentParser(description="Time and memory of the translator alone.")
    ap.add_argument("build")
    ap.add_argument("--timeout", type=float, default=300.0,
                    help="seconds before a translation is stopped (default 300)")
    ap.add_argument("--sizes", default="16,64,128,256,512,%d" % ZERO_RUN_KB,
                    help="sizes of the zero run in KB (default 16,64,128,256,512,768)")
    ap.add_argument("--entries", default="1,10",
                    help="entry counts of the zero runs (default 1,10; 0 for none)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    translator = os.path.join(build, "tests", "integration", "integ_translate")
    if not os.access(translator, os.X_OK):
        sys.exit("error: no %s" % translator)
    sizes = [int(s) for s in args.sizes.split(",") if s]
    entry_counts = [int(n) for n in args.entries.split(",") if n and int(n) > 0]
    if any(s <= 0 or s * 1024 > PROGRAM_ROM - CODE_START for s in sizes):
        sys.exit("error: a zero run holds 1 to %d KB" % ((PROGRAM_ROM - CODE_START) // 1024))
    random_dir = os.path.join(build, "tests", "random")
    print("%-44s %9s %9s  %s" % ("translation", "seconds", "peak MB", "result"))
    with tempfile.TemporaryDirectory() as work:
        for entries in entry_counts:
            for kb in sizes:
                roms = os.path.join(work, "zero%d_%d" % (kb, entries))
                zero_run_set(roms, kb * 1024, entries)
                out = roms + ".out"
                wall, mb, line, killed = translate(translator, roms, [], out, args.timeout)
                name = "zero run of %d KB, %d entry point%s" % (kb, entries,
                                                                 "s" if entries > 1 else "")
                print("%-44s %9.2f %9.0f  %s" % (name, wall, mb, line), flush=True)
                if killed:
                    break
        roms = os.path.join(work, "zeros")
        misses = os.path.join(work, "zeros.misses")
        zero_set_with_misses(roms, misses, MISSES_COUNT)
        wall, mb, line, killed = translate(translator, roms, [misses], roms + ".out", args.timeout)
        print("%-44s %9.2f %9.0f  %s" % ("zero ROMs, 1,000,000 misses", wall, mb, line),
              flush=True)
        shutil.rmtree(roms + ".out", ignore_errors=True)
        seeds = sorted(int(m.group(1)) for m in
                       (re.match(r"seed(\d+)$", d) for d in
                        (os.listdir(os.path.join(random_dir, "roms"))
                         if os.path.isdir(os.path.join(random_dir, "roms")) else []))
                       if m)
        if not seeds:
            print("no random ROM sets in %s: build the tests first" % random_dir)
        largest = None
        for seed in seeds:
            misses = os.path.join(random_dir, "random_seed%d_round1.misses" % seed)
            if not os.path.exists(misses):
                continue
            out = os.path.join(work, "seed%d.out" % seed)
            wall, mb, line, killed = translate(translator,
                                               os.path.join(random_dir, "roms", "seed%d" % seed),
                                               [misses], out, args.timeout)
            size = output_bytes(out) if not killed and os.path.isdir(out) else 0
            print("%-44s %9.2f %9.0f  %s, %.1f MB of C++" %
                  ("random ROM set of seed %d, last round" % seed, wall, mb, line, size / 1e6),
                  flush=True)
            if largest is None or size > largest[1]:
                largest = (seed, size, wall, mb)
        if largest:
            print("largest random program: seed %d, %.1f MB of C++, %.2f s, %.0f MB peak"
                  % (largest[0], largest[1] / 1e6, largest[2], largest[3]))


if __name__ == "__main__":
    main()
