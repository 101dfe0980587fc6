#!/usr/bin/env python3
"""The Catch2 and doctest fronts against the frameworks themselves: compile CPU and run time.

    bench/run_front_bench.py [--runs 5] [--count 2000] [--build DIR] [--no-compile] [--no-run] [--no-build]

Compile: one generated file of COUNT `TEST_CASE`s with one `CHECK(a == b)` each
(gen_front_tests.py), the same text compiled against the front (its include folders first) and
against Debian's doctest-dev (<doctest/doctest.h>) or catch2 (Catch2 2, <catch2/catch.hpp>), with
the compile command of the intake suite in build/default or DIR (as run_compile_bench.py takes it), user +
system CPU of the compiler, RUNS interleaved rounds, median. Target: front / framework at most 0.6.

Run: the same tests, 1 and 10,000 of them, built in build/default (bench/CMakeLists.txt,
front_{ours,real}_{framework}_{count}, -O0), each run on two cores (taskset -c 0,1) with its
default threads and its console report to /dev/null, RUNS interleaved rounds, median wall time. Per
test is the slope (T(10,000) - T(1)) / 9,999. Target: front / framework at most 0.5.
"""
import argparse
import statistics
import sys
import tempfile
from pathlib import Path

import bench_common as bc
import gen_front_tests
import run_compile_bench as rcb

FRAMEWORKS = ("doctest", "catch2")
COUNTS = (1, 10000)


def compile_bench(runs, count, build_dir):
    build = rcb.build_folder(build_dir)
    words, directory = rcb.reference_command(build)
    commands = {}
    with tempfile.TemporaryDirectory(prefix="front_compile_bench_") as temp:
        for framework in FRAMEWORKS:
            source = Path(temp, f"{framework}_tests.cpp")
            source.write_text(gen_front_tests.source(framework, count), encoding="utf-8")
            real = rcb.command_for(words, source, source.with_suffix(".real.o"))
            ours = rcb.command_for(words, source, source.with_suffix(".ours.o"))
            front = [f"-I{bc.ROOT / 'fronts' / framework / 'include'}", f"-I{bc.ROOT / 'fronts' / 'common' / 'include'}"]
            commands[f"front: {framework}"] = [ours[0], *front, *ours[1:]]
            commands[f"{framework} itself"] = real
        names = list(commands)
        times = {name: [] for name in names}
        for round_number in range(runs):
            shift = round_number % len(names)
            for name in names[shift:] + names[:shift]:
                times[name].append(rcb.cpu_seconds(commands[name], directory))
            print(f"  compile round {round_number + 1} of {runs}: "
                  + ", ".join(f"{name} {times[name][-1]:.2f} s" for name in names), flush=True)
    median = {name: statistics.median(times[name]) for name in names}
    rows = []
    for framework in FRAMEWORKS:
        ratio = median[f"front: {framework}"] / median[f"{framework} itself"]
        rows.append([framework, f"{median[f'front: {framework}']:.2f}", f"{median[f'{framework} itself']:.2f}",
                     f"{ratio:.3f}", "met" if ratio <= 0.6 else "not met"])
    print(f"\nCompile CPU of one file of {count} TEST_CASEs with one CHECK(a == b), median of {runs}\n")
    bc.print_table(["framework", "front CPU s", "framework CPU s", "front / framework", "at most 0.6"], rows)


def run_bench(runs, build):
    targets = [f"front_{side}_{framework}_{count}" for framework in FRAMEWORKS for side in ("ours", "real")
               for count in COUNTS]
    if build:
        bc.build(["run_measured", *targets])
    contenders = {target: (["taskset", "-c", "0,1", bc.BIN / target], None) for target in targets}
    samples = bc.interleaved(contenders, runs)
    wall = {target: bc.median_wall(samples[target]) for target in targets}
    slope = {}
    for framework in FRAMEWORKS:
        for side in ("ours", "real"):
            low, high = (wall[f"front_{side}_{framework}_{count}"] for count in COUNTS)
            slope[(framework, side)] = (high - low) / (COUNTS[1] - COUNTS[0])
    rows = []
    for framework in FRAMEWORKS:
        ours, real = slope[(framework, "ours")], slope[(framework, "real")]
        ratio = ours / real
        rows.append([framework, f"{wall[f'front_ours_{framework}_1'] * 1e3:.1f}",
                     f"{wall[f'front_ours_{framework}_10000'] * 1e3:.1f}", f"{ours * 1e6:.2f}",
                     f"{wall[f'front_real_{framework}_1'] * 1e3:.1f}", f"{wall[f'front_real_{framework}_10000'] * 1e3:.1f}",
                     f"{real * 1e6:.2f}", f"{ratio:.3f}", "met" if ratio <= 0.5 else "not met"])
    print(f"\nRun wall time on two cores, default threads, median of {runs}\n")
    bc.print_table(["framework", "front 1 ms", "front 10,000 ms", "front us/test", "framework 1 ms",
                    "framework 10,000 ms", "framework us/test", "front / framework", "at most 0.5"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--no-compile", action="store_true")
    parser.add_argument("--no-run", action="store_true")
    parser.add_argument("--no-build", action="store_true", help="run the executables already built")
    parser.add_argument("--build", help="build folder whose compile command the compile bench takes "
                                        "(default build/default, else build/dev)")
    args = parser.parse_args()
    if args.runs < 1 or args.count < 1:
        parser.error("--runs and --count must be at least 1")
    if not args.no_compile:
        compile_bench(args.runs, args.count, args.build)
    if not args.no_run:
        run_bench(args.runs, not args.no_build)


if __name__ == "__main__":
    sys.exit(main())
