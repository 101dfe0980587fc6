#!/usr/bin/env python3
"""Tests in processes of their own: 1,000 trivial tests, every one run isolated
(HARNESS_ISOLATION=process, two at a time), against the floor of starting a trivial program
linked the same way 1,000 times, two at a time (bench/spawn_floor.c): a static C program for the
fully static executable, a C++ program on the shared C++ runtime for the same tests linked as a
user links them against the installed package. Also shown: the floor of starting the executable
itself to run one test each, `ctest -j2` over the same tests as harness_discover_tests registers
them, and thread mode, the default, for scale.

Every run is pinned to two CPUs (taskset -c 0,1) and runs with its temporary directory on the
disk of the build folder, never on a memory file system. The contenders run interleaved, and each
ratio is taken per round, against the floor run in the same round.

    bench/run_isolation_bench.py [--runs N] [--no-build] [--cpus LIST] [--before EXE]

--before adds a contender: EXE, another build of scale_harness_1000 (an earlier commit's, say),
run isolated beside the others and held to the static floor.

--copy runs copies of every executable, made in the temporary directory: a program the linker has
just written starts slower than a copy of it (here 545 against 435 us for the harness's
executable, 345 against 318 us for the trivial static program), its file's pages being cached in
another layout than a copy's or those of a program read back from the disk.
"""
import argparse
import os
import shutil
import statistics
import subprocess
from pathlib import Path

from bench_common import BIN, BUILD, build, interleaved, median_wall, median_rss_mib, print_table

COUNT = 1000
TARGET = 1.5
MEMORY_FILE_SYSTEMS = {"tmpfs", "ramfs"}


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


def disk_temp_dir():
    """A fresh temporary directory in the build folder, refused when it is on a memory file system."""
    work = BUILD / "isolation-bench-tmp"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    kind = subprocess.run(["stat", "-f", "-c", "%T", str(work)], check=True, capture_output=True,
                          text=True).stdout.strip()
    if kind in MEMORY_FILE_SYSTEMS:
        raise SystemExit(f"{work} is on {kind}: the bench wants the temporary directory on a disk")
    return work, kind


def ratio_per_round(samples, name, floor):
    return statistics.median(a.wall / b.wall for a, b in zip(samples[name], samples[floor]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--cpus", default="0,1", help="the CPUs every run is pinned to (taskset -c)")
    parser.add_argument("--before", type=Path, help="another build of the fully static executable")
    parser.add_argument("--copy", action="store_true", help="run copies of the executables")
    args = parser.parse_args()
    static_exe = BIN / f"scale_harness_{COUNT}"
    shared_exe = BIN / f"scale_harness_{COUNT}_shared_runtime"
    if not args.no_build:
        build(["run_measured", "spawn_floor", "trivial_program_static", "trivial_program_shared_runtime",
               static_exe.name, shared_exe.name])
    names = test_names(static_exe)
    if test_names(shared_exe) != names:
        raise SystemExit(f"{shared_exe} lists other tests than {static_exe}")
    work, kind = disk_temp_dir()
    try:
        programs = {name: BIN / name for name in ("trivial_program_static", "trivial_program_shared_runtime")}
        if args.copy:
            copies = work / "bin"
            copies.mkdir()
            for exe in [static_exe, shared_exe, *programs.values(), *([args.before] if args.before else [])]:
                shutil.copy2(exe, copies / exe.name)
            static_exe, shared_exe = copies / static_exe.name, copies / shared_exe.name
            programs = {name: copies / name for name in programs}
            if args.before:
                args.before = copies / args.before.name
        names_file = work / "names"
        names_file.write_text("\n".join(names) + "\n")
        plain = dict(os.environ, TMPDIR=str(work))
        plain.pop("TEST_TMPDIR", None)
        isolated = dict(plain, HARNESS_ISOLATION="process")
        pin = ["taskset", "-c", args.cpus]
        floor = lambda program, *rest: [*pin, BIN / "spawn_floor", "2", names_file, program, *rest]
        contenders = {
            "isolated, fully static": ([*pin, static_exe, "--test-threads", "2"], isolated),
            "floor: trivial static C program": (floor(programs["trivial_program_static"]), plain),
            "isolated, shared C++ runtime": ([*pin, shared_exe, "--test-threads", "2"], isolated),
            "floor: trivial C++ program, shared runtime": (floor(programs["trivial_program_shared_runtime"]), plain),
            "the static executable once per test": (floor(static_exe, "--exact"), plain),
            "ctest -j2": ([*pin, "ctest", "--test-dir", ctest_dir(work, static_exe, names), "-j2"], plain),
            "threads, 2 threads": ([*pin, static_exe, "--test-threads", "2"], plain),
        }
        if args.before:
            contenders["isolated, fully static, --before"] = ([*pin, args.before, "--test-threads", "2"], isolated)
        samples = interleaved(contenders, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    floors = {
        "isolated, fully static": "floor: trivial static C program",
        "isolated, shared C++ runtime": "floor: trivial C++ program, shared runtime",
        "isolated, fully static, --before": "floor: trivial static C program",
    }
    rows = []
    for name, runs in samples.items():
        wall = median_wall(runs)
        floor_name = floors.get(name)
        ratio = ratio_per_round(samples, name, floor_name) if floor_name else None
        rows.append([name, f"{wall * 1000:.0f}", f"{wall / COUNT * 1e6:.0f}",
                     f"{ratio:.2f}x" if ratio else "", f"{TARGET:.1f}x" if ratio else "",
                     ("holds" if ratio <= TARGET else "misses") if ratio else "", f"{median_rss_mib(runs):.1f}"])
    copied = ", executables copied" if args.copy else ""
    print(f"{COUNT} tests, {args.runs} rounds, pinned to CPUs {args.cpus}, temporary directory on {kind}{copied}")
    print_table(["run", "median ms", "per test us", "vs its floor", "target", "", "peak MiB"], rows)


if __name__ == "__main__":
    main()
