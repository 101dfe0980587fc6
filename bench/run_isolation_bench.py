#!/usr/bin/env python3
"""Tests in processes of their own: 1,000 trivial tests, every one run isolated
(HARNESS_ISOLATION=process, two at a time), against the floor of starting the same executable
1,000 times to run one test each, two at a time (bench/spawn_floor.c running `EXE --exact NAME`),
and against `ctest -j2` running the same tests as the CTest tests that harness_discover_tests
registers (one `add_test(NAME EXE --exact NAME)` each). Thread mode, the default, is shown beside
them for scale. Every contender is run interleaved with the others.

    bench/run_isolation_bench.py [--runs N] [--no-build]
"""
import argparse
import os
import subprocess
import tempfile
from pathlib import Path

from bench_common import BIN, build, interleaved, median_wall, median_rss_mib, print_table

COUNT = 1000


def test_names(exe):
    listing = subprocess.run([str(exe), "--list"], check=True, capture_output=True, text=True).stdout
    names = [line[: -len(": test")] for line in listing.splitlines() if line.endswith(": test")]
    if len(names) != COUNT:
        raise SystemExit(f"{exe} lists {len(names)} tests, not {COUNT}")
    return names


def ctest_dir(work, exe, names):
    """A CTest directory with one test per name, as harness_discover_tests writes them."""
    directory = work / "ctest"
    directory.mkdir()
    lines = [f'add_test([==[{name}]==] "{exe}" "--exact" [==[{name}]==])' for name in names]
    (directory / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")
    return directory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        build(["run_measured", "spawn_floor", f"scale_harness_{COUNT}"])
    exe = BIN / f"scale_harness_{COUNT}"
    names = test_names(exe)
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        names_file = work / "names"
        names_file.write_text("\n".join(names) + "\n")
        plain = dict(os.environ)
        isolated = dict(plain, HARNESS_ISOLATION="process")
        contenders = {
            "isolated, 2 threads": ([exe, "--test-threads", "2"], isolated),
            "floor: a process per test, 2 at a time": ([BIN / "spawn_floor", "2", names_file, exe, "--exact"], plain),
            "ctest -j2": (["ctest", "--test-dir", ctest_dir(work, exe, names), "-j2"], plain),
            "threads, 2 threads": ([exe, "--test-threads", "2"], plain),
        }
        samples = interleaved(contenders, args.runs)
    floor = median_wall(samples["floor: a process per test, 2 at a time"])
    ctest = median_wall(samples["ctest -j2"])
    rows = []
    for name, runs in samples.items():
        wall = median_wall(runs)
        rows.append([name, f"{wall * 1000:.0f}", f"{wall / COUNT * 1e6:.0f}", f"{wall / floor:.2f}x",
                     f"{wall / ctest:.2f}x", f"{median_rss_mib(runs):.1f}"])
    print_table(["run", "median ms", "per test us", "vs floor", "vs ctest -j2", "peak MiB"], rows)


if __name__ == "__main__":
    main()
