#!/usr/bin/env python3
"""Harness overhead at scale: generated tables of trivial passing tests, side by side with the
same tests in GoogleTest.

    bench/run_scale_bench.py [--runs 5] [--no-build]
    bench/run_scale_bench.py --startup [--runs 21] [--baseline-dir DIR] [--no-build]
    bench/run_scale_bench.py --compile-cpu [--baseline-build DIR] [--no-build]
    bench/run_scale_bench.py --compile-instructions [--baseline-build DIR] [--no-build]

Our harness runs 10,000 and 100,000 tests with the pretty, JSON and JUnit reports (standard output
to /dev/null), with the default thread count and with one thread (TEST_THREADS=1). The JSON and
JUnit reports need `-Z unstable-options --format json|junit` with TOOLCHAIN_BOOTSTRAP set; a
format that this build does not accept (its output does not look like that format) is skipped
with a message. GoogleTest runs the same 10,000 tests (built once at -O0, then reused) with its
console output, XML and JSON reports.

Per-test overhead is the slope between a run of one test and the run of 10,000 or 100,000 (the
same arguments, the same round): (wall time - wall time of the one-test run) / (tests - 1), its
median over the rounds; peak memory per test likewise, from the medians. A run that selects no
test is no floor for it: GoogleTest still registers and filters every declared test there, which
hid 40% of its cost per test. "vs gtest" is the median over the rounds of a run's per-test slope over
GoogleTest's console slope in the same round. Compile times of the generated files come from the build's
.ninja_log; our generated files are recompiled on every run of this script so that the figure is
fresh, the GoogleTest one is not (it takes minutes). "table 100000: no test selected" starts the
hand-written table the harness took before HARNESS_TEST: the reference for start-up time.

--startup runs only the runs that select no test (the start-up of 10,000 and 100,000 declared
tests and of the 100,000-test table), interleaved; --baseline-dir adds the same executables as an
earlier build made them (copies of scale_harness_100000 and scale_table_100000), side by side.
--compile-cpu compiles the generated files of the declared and table flavours again, one at a time
with the build's own commands (`ninja -t commands`), and prints the user CPU time of each file and
their sum: unlike the wall times of .ninja_log, it grows little with what else the machine runs.
--baseline-build adds the same files of an earlier checkout's build folder, compiled alternately.
--compile-instructions counts the instructions the compiler proper executes on the first generated
file of 10,000 declarations (valgrind's cachegrind, the build's own command stopped before the
assembler): on shared cores a count repeats exactly where CPU time moves by a fifth.
"""
import argparse
import json
import os
import resource
import shlex
import subprocess

import bench_common as bc

FORMATS = {
    "pretty": [],
    "json": ["-Z", "unstable-options", "--format", "json"],
    "junit": ["-Z", "unstable-options", "--format", "junit"],
}


def looks_like(fmt, out, count):
    """Whether `out` is a report of `fmt` for `count` tests (the probe for an accepted format)."""
    if fmt == "pretty":
        return f"running {count} tests".encode() in out
    if fmt == "json":
        first = out.lstrip().split(b"\n", 1)[0]
        try:
            return isinstance(json.loads(first), dict)
        except ValueError:
            return False
    return out.lstrip().startswith(b"<?xml") or out.lstrip().startswith(b"<testsuites")


def compile_seconds(target):
    """(CPU seconds, wall seconds) the last build took to compile the generated sources of `target`,
    from .ninja_log: the sum of the files' compile times, and the time from the first start to the
    last end (files compile in parallel)."""
    prefix = f"{target}.dir/{target}"
    latest = {}
    with open(bc.BUILD / ".ninja_log", encoding="utf-8") as log:
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 4 and prefix in fields[3] and fields[3].endswith(".cpp.o"):
                latest[fields[3]] = (int(fields[0]), int(fields[1]))
    if not latest:
        return None
    cpu = sum(end - start for start, end in latest.values()) / 1000
    wall = (max(end for _, end in latest.values()) - min(start for start, _ in latest.values())) / 1000
    return cpu, wall


def compile_commands(build, target):
    """The commands of the build in `build` that compile the generated sources of `target`, as
    `ninja -t commands` gives them (to be run in that folder)."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "commands", target], check=True,
                         capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if f"{target}.dir/" in line and " -c " in line]


def user_seconds(build, command):
    """Runs one compile command in `build` and returns its user CPU seconds (the compiler and the
    assembler, as children of this process)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(shlex.split(command), cwd=build, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before.ru_utime


def compile_cpu(targets, baseline_build):
    """Compiles the generated files of `targets` one at a time and prints each file's user CPU
    seconds and their sum; with `baseline_build` (the build folder of an earlier checkout, whose
    scale targets were built once) the same files of that build are compiled too, alternating with
    ours file by file so that both see the same load."""
    print("Compile time of the generated files (user CPU, one file at a time):")
    for target in targets:
        builds = {"": bc.BUILD}
        if baseline_build:
            builds[" (baseline)"] = baseline_build
        commands = {label: compile_commands(build, target) for label, build in builds.items()}
        times = {label: [] for label in builds}
        for index in range(max(len(c) for c in commands.values())):
            for label, build in builds.items():
                if index < len(commands[label]):
                    times[label].append(user_seconds(build, commands[label][index]))
        for label, seconds in times.items():
            if not seconds:
                print(f"  {target}{label}: no compile command found (build it once first)")
                continue
            files = ", ".join(f"{t:.1f}" for t in seconds)
            print(f"  {target}{label}: {len(seconds)} files, {sum(seconds):.1f} s user in all; per file: {files}")


def compile_instructions(target, baseline_build):
    """Counts, with cachegrind, the instructions of the compiler proper (the largest process under
    the driver) compiling the first generated file of `target` to assembly, in this build and in
    `baseline_build` if given."""
    print(f"Instructions of the compiler proper on the first generated file of {target}:")
    builds = {"": bc.BUILD}
    if baseline_build:
        builds[" (baseline)"] = baseline_build
    for label, build in builds.items():
        commands = compile_commands(build, target)
        if not commands:
            print(f"  {target}{label}: no compile command found (build it once first)")
            continue
        words = shlex.split(commands[0])
        words = ["-S" if w == "-c" else w for w in words]
        words[words.index("-o") + 1] = os.devnull
        result = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", "--trace-children=yes",
                                 f"--cachegrind-out-file={os.devnull}", *words],
                                cwd=build, check=True, capture_output=True, text=True)
        counts = [int(line.split(":")[1].replace(",", "")) for line in result.stderr.splitlines()
                  if "I   refs:" in line]
        print(f"  {target}{label}: {max(counts) / 1e9:.2f} G instructions")


def startup(args, ours, table):
    """Start-up only: interleaved runs that select no test, with the earlier build's executables
    from --baseline-dir beside them."""
    contenders = {}
    for count, target in ours.items():
        contenders[f"harness {count}: no test selected"] = ([bc.BIN / target, "no_such_test"], None)
    contenders["table 100000: no test selected"] = ([bc.BIN / table, "no_such_test"], None)
    if args.baseline_dir:
        for name, exe in (("harness 100000", "scale_harness_100000"), ("table 100000", "scale_table_100000")):
            contenders[f"{name}: no test selected (baseline)"] = ([os.path.join(args.baseline_dir, exe), "no_such_test"], None)
    samples = bc.interleaved(contenders, args.runs)
    rows = []
    for name, runs in samples.items():
        rows.append([name, f"{bc.median_wall(runs) * 1000:.1f}", f"{min(s.wall for s in runs) * 1000:.1f}",
                     f"{bc.median_rss_mib(runs):.1f}"])
    print(f"\nStart-up: {args.runs} interleaved runs each of a filter that matches nothing\n")
    bc.print_table(["run", "median ms", "min ms", "peak MiB"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--startup", action="store_true", help="only the runs that select no test")
    parser.add_argument("--baseline-dir", help="with --startup: a folder with an earlier build's executables")
    parser.add_argument("--compile-cpu", action="store_true", help="only the compile time, as user CPU")
    parser.add_argument("--compile-instructions", action="store_true",
                        help="only the compiler's instruction count for one file of 10,000 declarations")
    parser.add_argument("--baseline-build",
                        help="with --compile-cpu or --compile-instructions: an earlier checkout's build folder")
    args = parser.parse_args()
    ours = {10000: "scale_harness_10000", 100000: "scale_harness_100000"}
    table = "scale_table_100000"
    gtest = "scale_gtest_10000"
    one_harness, one_gtest = "scale_harness_1", "scale_gtest_1"
    if args.startup or args.compile_cpu or args.compile_instructions:
        if not args.no_build:
            bc.build(["run_measured", *ours.values(), table])
        if args.compile_instructions:
            compile_instructions("scale_harness_100000", args.baseline_build)
        if args.compile_cpu:
            compile_cpu(["scale_harness_100000", table], args.baseline_build)
        if args.startup:
            startup(args, ours, table)
        return
    if not args.no_build:
        for target in [*ours.values(), table]:
            for obj in (bc.BUILD / "bench" / "CMakeFiles" / f"{target}.dir").glob("*.o"):
                obj.unlink()
        bc.build(["run_measured", *ours.values(), table, gtest, one_harness, one_gtest])

    base_env = dict(os.environ, TOOLCHAIN_BOOTSTRAP="1")
    one_env = dict(base_env, TEST_THREADS="1")
    contenders = {}
    baselines = {}  # contender -> name of its empty run
    counts = {}
    for count, target in ours.items():
        exe = bc.BIN / target
        baselines_name = f"harness {count}: no test selected"
        contenders[baselines_name] = ([exe, "no_such_test"], base_env)
        for fmt, fmt_args in FORMATS.items():
            probe = bc.measure([exe, *fmt_args], base_env, capture=True)
            if not looks_like(fmt, probe.stdout, count):
                print(f"skipping harness {count} --format {fmt}: this build does not accept it yet "
                      f"(its output is not a {fmt} report)")
                continue
            for threads, env in (("default threads", base_env), ("1 thread", one_env)):
                name = f"harness {count}: {fmt}, {threads}"
                small = f"harness 1: {fmt}, {threads}"
                contenders[name] = ([exe, *fmt_args], env)
                contenders[small] = ([bc.BIN / one_harness, *fmt_args], env)
                baselines[name] = small
                counts[name] = count
    # Start-up with the hand-written table of before HARNESS_TEST, beside the declared tests'.
    contenders["table 100000: no test selected"] = ([bc.BIN / table, "no_such_test"], base_env)
    gexe = bc.BIN / gtest
    contenders["gtest 10000: no test selected"] = ([gexe, "--gtest_filter=-*"], base_env)
    for label, extra in (("console", []), ("xml", ["--gtest_output=xml:/dev/null"]),
                         ("json", ["--gtest_output=json:/dev/null"])):
        name = f"gtest 10000: {label}"
        contenders[name] = ([gexe, *extra], base_env)
        contenders[f"gtest 1: {label}"] = ([bc.BIN / one_gtest, *extra], base_env)
        baselines[name] = f"gtest 1: {label}"
        counts[name] = 10000

    samples = bc.interleaved(contenders, args.runs)

    def per_test_us(name):
        return bc.statistics.median(bc.slopes(samples[baselines[name]], samples[name], 1, counts[name]))

    def slopes_of(name):
        return bc.slopes(samples[baselines[name]], samples[name], 1, counts[name])

    rows = []
    for name, runs in samples.items():
        wall, rss = bc.median_wall(runs), bc.median_rss_mib(runs)
        per_test = vs_gtest = per_test_kib = ""
        if name in baselines:
            base = samples[baselines[name]]
            per_test = f"{per_test_us(name):.2f}"
            vs_gtest = f"{bc.median_ratio(slopes_of(name), slopes_of('gtest 10000: console')):.2f}x"
            per_test_kib = f"{(rss - bc.median_rss_mib(base)) * 1024 / (counts[name] - 1):.3f}"
        rows.append([name, f"{wall * 1000:.0f}", per_test, vs_gtest, f"{rss:.1f}", per_test_kib])
    print(f"\nHarness overhead at scale: {args.runs} interleaved runs each, output to /dev/null\n")
    bc.print_table(["run", "median ms", "per test us", "vs gtest", "peak MiB", "peak KiB per test"], rows)

    print("\nCompile time of the generated files (from .ninja_log; CPU = sum over files, wall = first start to last end):")
    for target in [*ours.values(), table, gtest]:
        times = compile_seconds(target)
        print(f"  {target}: " + (f"{times[0]:.1f} s CPU, {times[1]:.1f} s wall" if times else "not in the log"))


if __name__ == "__main__":
    main()
