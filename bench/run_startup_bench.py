#!/usr/bin/env python3
"""What a small test executable costs to start: three trivial tests, listed and run, with the
harness (HARNESS_TEST with harness::main) and with GoogleTest (TEST with gtest_main), both built
as their users build them (bench/user_project.py: the installed package found with find_package,
the C++ runtime a shared library) and, as a second row, the same objects linked fully statically.
Every contender runs interleaved with the others; a ratio is the median over the rounds of the
two wall times' ratio in that round.

    bench/run_startup_bench.py [--runs N] [--no-build]
"""
import argparse

import bench_common as bc
import user_project

LINKS = {"shared runtime": "", "static": "_static"}
MODES = {"--list": (["--list"], ["--gtest_list_tests"]), "run 3 tests": ([], [])}
TARGET = 1.0


def run(runs, no_build):
    """Measures every row; returns a list of bench_common.Figure."""
    build = user_project.prepare(no_build)
    contenders = {}
    for link, suffix in LINKS.items():
        for mode, (ours, theirs) in MODES.items():
            contenders[("harness", link, mode)] = ([build / f"harness_3{suffix}", *ours], None)
            contenders[("gtest", link, mode)] = ([build / f"gtest_3{suffix}", *theirs], None)
    samples = bc.interleaved(contenders, runs)
    figures = []
    rows = []
    for link in LINKS:
        for mode in MODES:
            ours, theirs = samples[("harness", link, mode)], samples[("gtest", link, mode)]
            ratio = bc.median_ratio([s.wall for s in ours], [s.wall for s in theirs])
            figure = bc.Figure(f"start-up, {mode}, {link}", ratio, "x GoogleTest", TARGET, "at most")
            figures.append(figure)
            rows.append([mode, link, f"{bc.median_wall(ours) * 1000:.2f}", f"{bc.median_wall(theirs) * 1000:.2f}",
                         f"{ratio:.2f}x", figure.verdict(), f"{bc.median_rss_mib(ours):.1f}",
                         f"{bc.median_rss_mib(theirs):.1f}"])
    print(f"\nStart-up of 3 trivial tests, {runs} interleaved rounds, load {bc.load_text()}\n")
    bc.print_table(["run", "link", "harness ms", "GoogleTest ms", "harness / GoogleTest", f"at most {TARGET}x",
                    "harness MiB", "GoogleTest MiB"], rows)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    bc.emit(run(args.runs, args.no_build))


if __name__ == "__main__":
    main()
