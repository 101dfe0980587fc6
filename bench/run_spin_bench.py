#!/usr/bin/env python3
"""What a run's waiting threads cost: the CPU time of a one-thread run of 10,000 trivial tests
against its wall time, and the cost per test as the slope between a run of 1 and one of 10,000
trivial tests, with --test-threads 1 and with default threads. Every run of every build is
interleaved with the others; the ratios of a build to the one given with --before are taken per
round.

    bench/run_spin_bench.py [--runs N] [--no-build] [--before BIN_DIR]
    taskset -c 0,1 bench/run_spin_bench.py ...   # as on 2 cores

--before names the bin directory of another build of the same targets (scale_harness_1 and
scale_harness_10000 of the default preset), for instance of the commit before a change, built
from a copy of it: `cmake --preset default && cmake --build build/default --target
scale_harness_1 scale_harness_10000`.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

from bench_common import BIN, Figure, build, emit, print_table

THREADS = {"1 thread": ["--test-threads", "1"], "default threads": []}
COUNTS = (1, 10000)


def measure(argv):
    """Runs `argv` with its output on /dev/null; returns (wall seconds, CPU seconds of the
    process, user and system)."""
    start = time.perf_counter()
    proc = subprocess.Popen([str(a) for a in argv], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(map(str, argv))} failed with status {proc.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=31)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--before", type=Path, help="bin directory of the build to compare with")
    args = parser.parse_args()
    if not args.no_build:
        build(["scale_harness_1", "scale_harness_10000"])
    builds = {"now": BIN}
    if args.before:
        builds = {"before": args.before, "now": BIN}
    runs = [(b, t, n) for b in builds for t in THREADS for n in COUNTS]
    samples = {run: [] for run in runs}
    for round_number in range(args.runs):
        shift = round_number % len(runs)
        for run in runs[shift:] + runs[:shift]:
            b, t, n = run
            samples[run].append(measure([builds[b] / f"scale_harness_{n}", *THREADS[t]]))

    def slope(b, t, i):  # microseconds per test in round i
        return (samples[(b, t, COUNTS[1])][i][0] - samples[(b, t, COUNTS[0])][i][0]) / (COUNTS[1] - COUNTS[0]) * 1e6

    cpus = len(os.sched_getaffinity(0))
    print(f"{args.runs} rounds on {cpus} processors")
    rows = []
    for b in builds:
        for t in THREADS:
            big = samples[(b, t, COUNTS[1])]
            wall = statistics.median(s[0] for s in big)
            cpu = statistics.median(s[1] for s in big)
            ratio = statistics.median(s[1] / s[0] for s in big)
            per_test = statistics.median(slope(b, t, i) for i in range(args.runs))
            against = ""
            if "before" in builds and b == "now":
                against = f"{statistics.median(slope(b, t, i) / slope('before', t, i) for i in range(args.runs)):.2f}x"
            rows.append([f"{b}, {t}", f"{wall * 1000:.1f}", f"{cpu * 1000:.1f}", f"{ratio:.2f}", f"{per_test:.2f}",
                         against])
    print_table(["build, threads", "10,000: wall ms", "CPU ms", "CPU / wall", "per test us", "per test vs before"],
                rows)
    one = samples[("now", "1 thread", COUNTS[1])]
    emit([Figure("CPU / wall, 10,000 tests, 1 thread", statistics.median(s[1] / s[0] for s in one), "", 1.1,
                 "at most")])


if __name__ == "__main__":
    main()
