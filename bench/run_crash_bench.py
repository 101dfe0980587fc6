#!/usr/bin/env python3
"""What going on after a crash costs: nothing for a run without one, one process start and the
hand-over for each crash.

Start-up (three tests) and the per-test figure (10,000 empty tests on one thread, less the start-up,
per test) of this build side by side with the baseline's copies of the same executables, and the
crash fixture's first nine tests (one of which segfaults) against the same tests without the crash
(CRASH_FIXTURE_CALM), on one thread; every contender run interleaved with the others.

    bench/run_crash_bench.py --baseline-dir DIR [--runs N] [--no-build]

DIR holds the baseline's scale_harness_3 and scale_harness_10000 (build/default/bin of the build
before the hand-over).
"""
import argparse
import os
from pathlib import Path

from bench_common import BIN, build, interleaved, median_wall, median_rss_mib, print_table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline-dir", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        build(["run_measured", "scale_harness_3", "scale_harness_10000", "crash_fixture"])
    one_thread = ["--test-threads", "1"]
    calm = dict(os.environ, CRASH_FIXTURE_CALM="1")
    contenders = {
        "start-up: 3 tests": ([BIN / "scale_harness_3"], None),
        "start-up: 3 tests (baseline)": ([args.baseline_dir / "scale_harness_3"], None),
        "10,000 tests": ([BIN / "scale_harness_10000", *one_thread], None),
        "10,000 tests (baseline)": ([args.baseline_dir / "scale_harness_10000", *one_thread], None),
        "9 tests, one segfaults": ([BIN / "crash_fixture", *one_thread, "test_0"], None),
        "9 tests, none crashes": ([BIN / "crash_fixture", *one_thread, "test_0"], calm),
    }
    expected = {"9 tests, one segfaults": 101}
    samples = interleaved(contenders, args.runs, check=lambda name, s: s.status == expected.get(name, 0))
    rows = []
    for name, runs in samples.items():
        wall = median_wall(runs)
        per_test = ""
        if name.startswith("10,000"):
            start = "start-up: 3 tests" + (" (baseline)" if "baseline" in name else "")
            per_test = f"{(wall - median_wall(samples[start])) / 9997 * 1e6:.2f}"
        rows.append([name, f"{wall * 1000:.2f}", f"{min(s.wall for s in runs) * 1000:.2f}", per_test,
                     f"{median_rss_mib(runs):.1f}"])
    print_table(["run", "median ms", "min ms", "per test us", "peak MiB"], rows)
    crash = median_wall(samples["9 tests, one segfaults"]) - median_wall(samples["9 tests, none crashes"])
    print(f"\na crash costs {crash * 1000:.2f} ms (median against median); a start-up of 3 tests is "
          f"{median_wall(samples['start-up: 3 tests']) * 1000:.2f} ms")


if __name__ == "__main__":
    main()
