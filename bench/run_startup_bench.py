#!/usr/bin/env python3
"""What a small test executable costs to start: three trivial tests, listed and run, with the
harness (HARNESS_TEST, linked as the project links its suites) and with GoogleTest (TEST with
gtest_main), every contender run interleaved with the others.

    bench/run_startup_bench.py [--runs N] [--no-build]
"""
import argparse

from bench_common import BIN, build, interleaved, median_wall, median_rss_mib, print_table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        build(["run_measured", "scale_harness_3", "scale_gtest_3"])
    ours = BIN / "scale_harness_3"
    gtest = BIN / "scale_gtest_3"
    contenders = {
        "harness --list": ([ours, "--list"], None),
        "gtest --gtest_list_tests": ([gtest, "--gtest_list_tests"], None),
        "harness: run 3 tests": ([ours], None),
        "gtest: run 3 tests": ([gtest], None),
    }
    samples = interleaved(contenders, args.runs)
    pairs = {"harness --list": "gtest --gtest_list_tests", "harness: run 3 tests": "gtest: run 3 tests"}
    rows = []
    for name, runs in samples.items():
        wall = median_wall(runs)
        against = pairs.get(name)
        ratio = f"{wall / median_wall(samples[against]):.2f}x" if against else ""
        rows.append([name, f"{wall * 1000:.2f}", f"{min(s.wall for s in runs) * 1000:.2f}", ratio,
                     f"{median_rss_mib(runs):.1f}"])
    print_table(["run", "median ms", "min ms", "vs GoogleTest", "peak MiB"], rows)


if __name__ == "__main__":
    main()
