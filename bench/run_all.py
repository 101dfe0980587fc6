#!/usr/bin/env python3
"""Runs every benchmark of bench/ one after the other and prints one table at the end: each
figure a bench hands over (bench_common.emit), its target and whether it holds, and a row for
each bench that ran without handing a figure over (its own table above says what it measured).

    bench/run_all.py [--quick] [--no-build] [--only NAME ...] [--skip NAME ...]

--quick runs each bench with few rounds and small sizes: a smoke run that shows every script
still works, not figures to quote. Without --no-build each bench builds what it needs first
(the first run builds GoogleTest's 10,000 tests, which takes minutes). Exits with 1 when a bench
failed or a figure does not hold.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import bench_common as bc

HERE = Path(__file__).resolve().parent

# name -> (script, arguments of a full run, arguments of a quick one)
BENCHES = {
    "per_test": ("run_per_test_bench.py", ["--runs", "21"], ["--runs", "3"]),
    "startup": ("run_startup_bench.py", ["--runs", "101"], ["--runs", "11"]),
    "ctest": ("run_ctest_bench.py", ["--runs", "5"], ["--runs", "1"]),
    "spin": ("run_spin_bench.py", ["--runs", "21"], ["--runs", "3"]),
    "scale": ("run_scale_bench.py", ["--runs", "5"], ["--runs", "1"]),
    "intake": ("run_intake_bench.py", ["--runs", "30"], ["--runs", "3"]),
    "drain": ("run_drain_bench.py", ["--runs", "10"], ["--runs", "1", "--mib", "64"]),
    "isolation": ("run_isolation_bench.py", ["--runs", "5"], ["--runs", "1"]),
    "compile": ("run_compile_bench.py", ["--runs", "3"], ["--runs", "1", "--count", "200"]),
    "front": ("run_front_bench.py", ["--runs", "5"], ["--runs", "1", "--count", "200"]),
    "gtest_front": ("run_gtest_front_bench.py", ["--runs", "15"], ["--runs", "1", "--compile-runs", "1"]),
    "header": ("run_header_bench.py", ["--runs", "9"], ["--runs", "1"]),
    "link": ("run_link_bench.py", ["--runs", "15"], ["--runs", "1", "--count", "200"]),
}

# Benches that build nothing themselves (and take no --no-build).
BUILDS_NOTHING = {"compile", "header"}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="few rounds, small sizes: a smoke run")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", nargs="+", choices=BENCHES, help="run only these benches")
    parser.add_argument("--skip", nargs="+", choices=BENCHES, default=[], help="leave these out")
    args = parser.parse_args()
    names = [n for n in (args.only or BENCHES) if n not in args.skip]
    rows = []
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            script, full, quick = BENCHES[name]
            figures_file = Path(scratch) / f"{name}.jsonl"
            argv = [sys.executable, str(HERE / script), *(quick if args.quick else full)]
            if args.no_build and name not in BUILDS_NOTHING:
                argv.append("--no-build")
            print(f"\n=== {name}: {' '.join(argv[1:])}", flush=True)
            status = subprocess.run(argv, cwd=HERE, env=dict(os.environ, BENCH_FIGURES=str(figures_file))).returncode
            figures = []
            if figures_file.exists():
                figures = [bc.Figure(**json.loads(line)) for line in figures_file.read_text().splitlines()]
            if status != 0:
                failed = True
                rows.append([name, f"failed with status {status}", "", "", "does not hold"])
                continue
            if not figures:
                rows.append([name, "ran: see its table", "", "", ""])
            for f in figures:
                failed = failed or not f.holds()
                rows.append([name, f.name, f"{f.value:.3f}{f.unit}", f"{f.bound} {f.target}{f.unit}", f.verdict()])
    print(f"\nEvery bench{' (quick)' if args.quick else ''}, load {bc.load_text()} at the end\n")
    bc.print_table(["bench", "figure", "value", "target", "holds"], rows)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
