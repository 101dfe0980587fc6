#!/usr/bin/env python3
"""Intake suite against its floor and its peers, measured side by side in one run.

    bench/run_intake_bench.py [--runs 30] [--no-build]

Contenders, all against the built yex (BIN_EXE_yex) and each in a private TMPDIR:
  floor   bench/floor_intake.cpp: the three CLI runs on three threads, posix_spawn and pipes only
  floor, static runtime   the same floor linked as the suite is (C++ runtime in the executable)
  suite   build/default/bin/new_alarm_intake: the intake suite on its harness
  gtest   bench/gtest_intake.cpp: the same three checks as GoogleTest tests
  bats    bench/intake.bats: the same three checks in bats
Prints median wall time, peak memory (ru_maxrss of the process tree) and the ratios to both floors.
"""
import argparse
import os
import shutil
import tempfile

import bench_common as bc


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        bc.build(["run_measured", "new_alarm_intake", "yex", "floor_intake", "floor_intake_static", "gtest_intake"])
    bats = shutil.which("bats")

    tmp = tempfile.mkdtemp(prefix="intake-bench-")
    env = dict(os.environ, BIN_EXE_yex=str(bc.BIN / "yex"), TMPDIR=tmp)
    contenders = {
        "floor": ([bc.BIN / "floor_intake"], env),
        "floor, static runtime": ([bc.BIN / "floor_intake_static"], env),
        "suite": ([bc.BIN / "new_alarm_intake"], env),
        "gtest": ([bc.BIN / "gtest_intake"], env),
    }
    if bats:
        contenders["bats"] = ([bats, bc.ROOT / "bench" / "intake.bats"], env)
    else:
        print("bats not found: skipping the bats peer")

    samples = bc.interleaved(contenders, args.runs)
    leftovers = os.listdir(tmp)
    shutil.rmtree(tmp)

    floor_wall = bc.median_wall(samples["floor"])
    floor_rss = bc.median_rss_mib(samples["floor"])
    static_wall = bc.median_wall(samples["floor, static runtime"])
    rows = []
    for name, runs in samples.items():
        wall, rss = bc.median_wall(runs), bc.median_rss_mib(runs)
        rows.append([name, f"{wall * 1000:.1f}", f"{min(s.wall for s in runs) * 1000:.1f}",
                     f"{wall / floor_wall:.2f}x", f"{wall / static_wall:.2f}x", f"{rss:.1f}",
                     f"{rss / floor_rss:.2f}x"])
    print(f"\nIntake suite vs floor and peers: {args.runs} interleaved runs each\n")
    bc.print_table(["contender", "median ms", "min ms", "wall / floor", "wall / static floor",
                    "peak MiB", "memory / floor"], rows)
    print(f"\nentries left in the private TMPDIR: {len(leftovers)}")


if __name__ == "__main__":
    main()
