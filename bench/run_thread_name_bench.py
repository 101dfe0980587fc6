#!/usr/bin/env python3
"""What naming a worker's thread for each test costs, side by side with the per-test figure.

    bench/run_thread_name_bench.py --baseline-dir DIR [--runs 31] [--no-build]

The naming call alone (micro_bench's run_thread_name: ns per call), then 10,000 trivial tests
(`scale_harness_10000`) as this build makes them and as an earlier build did (DIR holds its
scale_harness_10000, built with the default preset before workers named their threads at each
test's start), with default threads and with one thread, interleaved, plus each build's run that
selects no test. Per-test cost is (median wall time - median wall time of the run that selects no
test) / 10,000; the difference between the builds is what the naming adds per test.
"""
import argparse
import os
import subprocess

import bench_common as bc

COUNT = 10000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--baseline-dir", required=True, help="a folder with an earlier build's scale_harness_10000")
    parser.add_argument("--runs", type=int, default=31)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        bc.build(["micro_bench", "run_measured", "scale_harness_10000"])

    micro = subprocess.run([str(bc.BIN / "micro_bench"), "--benchmark_filter=run_thread_name"],
                           check=True, capture_output=True, text=True).stdout
    print(micro.strip().splitlines()[-1])
    print()

    builds = {"now": str(bc.BIN / "scale_harness_10000"),
              "before": os.path.join(args.baseline_dir, "scale_harness_10000")}
    one = dict(os.environ, TEST_THREADS="1")
    contenders = {}
    for build, exe in builds.items():
        contenders[f"{build}, default threads"] = ([exe], None)
        contenders[f"{build}, 1 thread"] = ([exe], one)
        contenders[f"{build}, no test selected"] = ([exe, "no_such_test"], None)
    samples = bc.interleaved(contenders, args.runs)

    rows = []
    for name, runs in samples.items():
        build = name.split(",")[0]
        empty = bc.median_wall(samples[f"{build}, no test selected"])
        per_test = "" if "no test" in name else f"{(bc.median_wall(runs) - empty) / COUNT * 1e6:.2f}"
        rows.append([name, f"{bc.median_wall(runs) * 1e3:.1f}", f"{min(s.wall for s in runs) * 1e3:.1f}", per_test])
    bc.print_table(["build", "median ms", "min ms", "per test us"], rows)


if __name__ == "__main__":
    main()
