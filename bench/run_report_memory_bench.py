#!/usr/bin/env python3
"""Peak memory of the reports of failing tests with huge outputs: a CLI writes random bytes on both
streams (100 MiB each by default) and fails, and the intake suite reports it in every format, its
tests on threads and in processes of their own; side by side with another build of the suite when
--baseline names one.

    bench/run_report_memory_bench.py [--runs 3] [--mib 100] [--baseline DIR] [--no-build]

  one test      --exact stdin_body_accepted: one failing test, 2 x MiB of captured output
  three tests   the whole suite, three failing tests at once (three threads), 6 x MiB
  +file         the pretty report with the JUnit document also written to XML_OUTPUT_FILE

The captured bytes are what the CLI wrote and the suite's tests captured from it; the failure
message shows them decoded as UTF-8, each invalid sequence as U+FFFD, about 1.8 times as many
bytes for random ones. Peak memory is ru_maxrss of the process tree (bench/run_measured.c): the
largest of the suite's process and the processes of its tests. `--baseline DIR` runs DIR's
new_alarm_intake (a build of another commit, e.g. `git archive <commit> | tar -x -C /tmp/base`
and `cmake --preset suite` there) beside this tree's, interleaved; the reports of one test are
compared once, after masking thread ids and times.
"""
import argparse
import os
import random
import re
import subprocess
import tempfile
from pathlib import Path

import bench_common as bc

FORMATS = ["pretty", "terse", "json", "junit"]
MODES = ["thread", "process"]


def write_cli(folder, mib):
    """Writes two files of seeded random bytes and a CLI that prints them, one on each stream, and
    fails. Returns the CLI's path."""
    rng = random.Random(34)
    for name in ("out.bin", "err.bin"):
        (folder / name).write_bytes(rng.randbytes(mib * 1024 * 1024))
    cli = folder / "cli.sh"
    cli.write_text(f"#!/bin/sh\ncat '{folder}/out.bin'\ncat '{folder}/err.bin' >&2\nexit 3\n")
    cli.chmod(0o755)
    return cli


def masked(report):
    """The report with what varies between runs masked: thread ids, times."""
    report = re.sub(rb"\(\d+\) panicked", b"(T) panicked", report)
    report = re.sub(rb'(exec_time": |time=")[0-9.]+', rb"\1T", report)
    return re.sub(rb"finished in [0-9.]+s", b"finished in Ts", report)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=int, default=100, help="MiB of random bytes on each stream")
    parser.add_argument("--baseline", type=Path, help="a folder with another build's new_alarm_intake")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        bc.build(["run_measured", "new_alarm_intake", "yex"])

    builds = {"this": bc.BIN / "new_alarm_intake"}
    if args.baseline:
        builds["baseline"] = args.baseline / "new_alarm_intake"
    with tempfile.TemporaryDirectory(prefix="report_memory_") as tmp:
        folder = Path(tmp)
        cli = write_cli(folder, args.mib)
        base_env = dict(os.environ, TOOLCHAIN_BOOTSTRAP="1", BIN_EXE_yex=str(cli))
        cases = []  # (label, tests, format, mode, extra env)
        for fmt in FORMATS:
            for mode in MODES:
                cases.append(("one test", 1, fmt, mode, {}))
        for fmt in ("pretty", "junit"):
            for mode in MODES:
                cases.append(("three tests", 3, fmt, mode, {}))
        for mode in MODES:
            cases.append(("one test +file", 1, "pretty", mode, {"XML_OUTPUT_FILE": str(folder / "report.xml")}))

        contenders = {}
        for build, exe in builds.items():
            for label, tests, fmt, mode, extra in cases:
                argv = [exe, "-Z", "unstable-options", "--format", fmt]
                if tests == 1:
                    argv += ["--exact", "stdin_body_accepted"]
                env = dict(base_env, HARNESS_ISOLATION=mode, **extra)
                contenders[(build, label, fmt, mode)] = (argv, env)

        if "baseline" in builds:
            for label, tests, fmt, mode, extra in cases:
                # Three tests finish in any order, and their reports with them.
                if extra or tests != 1:
                    continue
                reports = []
                for build in builds:
                    argv, env = contenders[(build, label, fmt, mode)]
                    reports.append(masked(subprocess.run([str(a) for a in argv], env=env, stdout=subprocess.PIPE,
                                                         stderr=subprocess.DEVNULL).stdout))
                same = reports[0] == reports[1]
                print(f"{label}, {fmt}, {mode}: the report is {'the same bytes' if same else 'DIFFERENT'}"
                      f" in both builds ({len(reports[0]):,} bytes)")
                if not same:
                    at = next((i for i, (a, b) in enumerate(zip(*reports)) if a != b), min(map(len, reports)))
                    print(f"  first difference at byte {at:,}: {reports[0][max(0, at - 60):at + 40]!r}"
                          f" against {reports[1][max(0, at - 60):at + 40]!r}")

        samples = bc.interleaved(contenders, args.runs, lambda name, sample: sample.status == 101)

    captured_kib = {1: 2 * args.mib * 1024, 3: 6 * args.mib * 1024}
    rows = []
    for label, tests, fmt, mode, extra in cases:
        row = [label, fmt, mode, f"{captured_kib[tests] // 1024:,}"]
        for build in builds:
            runs = samples[(build, label, fmt, mode)]
            peak = sorted(s.maxrss_kib for s in runs)[len(runs) // 2]
            row += [f"{peak:,}", f"{peak / captured_kib[tests]:.2f}x"]
        rows.append(row)
    header = ["tests", "format", "mode", "captured MiB"]
    for build in builds:
        header += [f"peak KiB ({build})", "per captured byte"]
    print(f"\nPeak memory of failing tests' reports, {args.mib} MiB of random bytes on each stream, "
          f"median of {args.runs} interleaved runs\n")
    bc.print_table(header, rows)


if __name__ == "__main__":
    main()
