#!/usr/bin/env python3
"""Tests beside each other under ctest: 200 tests that each burn 20 ms of CPU, registered with
harness_discover_tests and, the same tests, with gtest_discover_tests, run by `ctest -j2` on two
cores (`taskset -c 0,1`), the two projects interleaved round by round. Each test is a process of
its own there: what a test executable does beside its test (threads that wait, a start-up)
takes processor time from the test that runs beside it.

    bench/run_ctest_bench.py [--runs N] [--no-build]

The ideal is the tests' CPU time shared by two cores: 200 x 20 ms / 2 = 2 s. The projects come
from bench/user_project.py.
"""
import argparse
import statistics

import bench_common as bc
import user_project

TARGET = 1.05


def run(runs, no_build):
    """Measures both projects; returns a list of bench_common.Figure."""
    build = user_project.prepare(no_build)
    contenders = {
        name: (["ctest", "--test-dir", build / folder, "-j2", "--quiet"], None, bc.TWO_CORES)
        for name, folder in (("harness", "burn_harness"), ("GoogleTest", "burn_gtest"))
    }
    samples = bc.interleaved(contenders, runs)
    ideal = user_project.BURN_TESTS * user_project.BURN_MS / 1000 / 2
    ratio = bc.median_ratio([s.wall for s in samples["harness"]], [s.wall for s in samples["GoogleTest"]])
    figure = bc.Figure("ctest -j2, 200 tests of 20 ms CPU", ratio, "x GoogleTest", TARGET, "at most")
    rows = []
    for name, runs_of in samples.items():
        wall = statistics.median(s.wall for s in runs_of)
        against = f"{ratio:.3f}x" if name == "harness" else ""
        rows.append([name, f"{wall:.3f}", f"{wall / ideal:.3f}x", against])
    print(f"\nctest -j2 on 2 cores, {user_project.BURN_TESTS} tests of {user_project.BURN_MS} ms CPU each, "
          f"{runs} interleaved rounds, load {bc.load_text()}\n")
    bc.print_table(["project", "median wall s", "vs ideal", "vs GoogleTest (per round)"], rows)
    print(f"\nharness / GoogleTest: {ratio:.3f}x, target at most {TARGET}x: {figure.verdict()}")
    return [figure]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    bc.emit(run(args.runs, args.no_build))


if __name__ == "__main__":
    main()
