#!/usr/bin/env python3
"""The harness's cost per test against GoogleTest's, both linked as their users link them: the
slope between a run of 1 and a run of 10,000 trivial tests, taken in each round, on a machine
that shows one processor (default threads), and on two cores with --test-threads 1 and with
default threads. Each row is given for executables linked with the shared C++ runtime and fully
statically. Every run is interleaved with the others; a ratio is the median over the rounds of
the two slopes' ratio in that round.

    bench/run_per_test_bench.py [--runs N] [--no-build]

"One CPU" runs the executable in a mount namespace of its own with a file holding "0" bound
over /sys/devices/system/cpu/online, pinned with `taskset -c 0` (root only); "2 cores" pins it
with `taskset -c 0,1`. GoogleTest runs its tests on one thread whatever the cores: its slope is
measured on each machine shape. The executables come from bench/user_project.py (the harness
installed from build/default and found with find_package).
"""
import argparse

import bench_common as bc
import user_project

# (condition, prefix maker, harness arguments, target of harness / GoogleTest)
CONDITIONS = [
    ("1 CPU, default threads", bc.one_cpu, [], 1.0),
    ("2 cores, --test-threads 1", lambda: bc.TWO_CORES, ["--test-threads", "1"], 0.8),
    ("2 cores, default threads", lambda: bc.TWO_CORES, [], 0.5),
]
LINKS = {"shared runtime": "", "static": "_static"}
SMALL, LARGE = 1, 10000


def run(runs, no_build):
    """Measures every row; returns a list of bench_common.Figure."""
    build = user_project.prepare(no_build)
    contenders = {}
    for link, suffix in LINKS.items():
        for condition, prefix, extra, _ in CONDITIONS:
            for count in (SMALL, LARGE):
                contenders[("harness", link, condition, count)] = (
                    [build / f"harness_{count}{suffix}", *extra], None, prefix())
        for machine, prefix in (("1 CPU", bc.one_cpu), ("2 cores", lambda: bc.TWO_CORES)):
            for count in (SMALL, LARGE):
                contenders[("gtest", link, machine, count)] = ([build / f"gtest_{count}{suffix}"], None, prefix())
    samples = bc.interleaved(contenders, runs)
    figures = []
    rows = []
    for link in LINKS:
        for condition, _, _, target in CONDITIONS:
            machine = condition.split(",")[0]
            ours = bc.slopes(samples[("harness", link, condition, SMALL)], samples[("harness", link, condition, LARGE)],
                             SMALL, LARGE)
            theirs = bc.slopes(samples[("gtest", link, machine, SMALL)], samples[("gtest", link, machine, LARGE)],
                               SMALL, LARGE)
            ratio = bc.median_ratio(ours, theirs)
            figure = bc.Figure(f"per test, {condition}, {link}", ratio, "x GoogleTest", target, "at most")
            figures.append(figure)
            rows.append([condition, link, f"{bc.statistics.median(ours):.2f}", f"{bc.statistics.median(theirs):.2f}",
                         f"{ratio:.2f}x", f"at most {target:.1f}x", figure.verdict()])
    print(f"\nPer test, slope between {SMALL} and {LARGE:,} trivial tests, {runs} interleaved rounds, "
          f"load {bc.load_text()}\n")
    bc.print_table(["condition", "link", "harness us", "GoogleTest us", "harness / GoogleTest", "target", "holds"],
                   rows)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    bc.emit(run(args.runs, args.no_build))


if __name__ == "__main__":
    main()
