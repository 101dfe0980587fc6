#!/usr/bin/env python3
"""GoogleTest files on the harness's GoogleTest front against GoogleTest itself.

    bench/run_gtest_front_bench.py [--runs 5] [--compile-runs 3] [--cores 0,1] [--no-build]

One generated file of TEST()s with one EXPECT_EQ each (gen_tests.py's gtest_eq flavour), built
twice by the default preset: against harness::gtest_main (gtest_eq_<count>_front) and against
GoogleTest (gtest_eq_<count>_gtest).

- Compile: the user CPU of the build's own command for the file of 2,000 tests, front and
  GoogleTest alternately, the median of --compile-runs each (target: front / GoogleTest <= 0.5).
- Run: the wall time of a whole run of the 10,000 tests with each one's default threads, on the
  cores of --cores (taskset; two by default), interleaved --runs times; per test = the median
  wall / 10,000 (target: front / GoogleTest <= 0.5).
"""
import argparse
import os
import resource
import shlex
import statistics
import subprocess

import bench_common as bc

COMPILE_COUNT = 2000
RUN_COUNT = 10000


def compile_command(target):
    """The build's command that compiles the generated source of `target`."""
    out = subprocess.run(["ninja", "-C", str(bc.BUILD), "-t", "commands", target], check=True,
                         capture_output=True, text=True).stdout
    return next(line for line in out.splitlines() if f"{target}.dir/" in line and " -c " in line)


def user_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(shlex.split(command), cwd=bc.BUILD, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before.ru_utime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--compile-runs", type=int, default=3)
    parser.add_argument("--cores", default="0,1")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    targets = [f"gtest_eq_{n}_{side}" for n in (COMPILE_COUNT, RUN_COUNT) for side in ("front", "gtest")]
    if not args.no_build:
        bc.build(["run_measured", *targets])

    commands = {side: compile_command(f"gtest_eq_{COMPILE_COUNT}_{side}") for side in ("front", "gtest")}
    seconds = {side: [] for side in commands}
    for round_number in range(args.compile_runs):
        for side in (("front", "gtest") if round_number % 2 == 0 else ("gtest", "front")):
            seconds[side].append(user_seconds(commands[side]))
    front_cpu = statistics.median(seconds["front"])
    gtest_cpu = statistics.median(seconds["gtest"])
    print(f"Compile, {COMPILE_COUNT} TESTs with one EXPECT_EQ each (user CPU, median of {args.compile_runs}):")
    bc.print_table(["contender", "seconds", "front / GoogleTest"],
                   [["front", f"{front_cpu:.2f}", f"{front_cpu / gtest_cpu:.2f}x"],
                    ["GoogleTest", f"{gtest_cpu:.2f}", "1.00x"]])
    print()

    # Each side's own console report: GoogleTest's, and the harness's pretty one.
    env = dict(os.environ)
    contenders = {side: (["taskset", "-c", args.cores, bc.BIN / f"gtest_eq_{RUN_COUNT}_{side}"], env)
                  for side in ("front", "gtest")}
    samples = bc.interleaved(contenders, args.runs)
    walls = {side: bc.median_wall(samples[side]) for side in contenders}
    print(f"Run, {RUN_COUNT} tests on cores {args.cores}, default threads (median of {args.runs}):")
    bc.print_table(["contender", "median ms", "per test us", "peak MiB", "front / GoogleTest"],
                   [[side, f"{walls[side] * 1000:.1f}", f"{walls[side] / RUN_COUNT * 1e6:.2f}",
                     f"{bc.median_rss_mib(samples[side]):.1f}", f"{walls[side] / walls['gtest']:.2f}x"]
                    for side in ("front", "gtest")])


if __name__ == "__main__":
    main()
