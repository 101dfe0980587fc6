#!/usr/bin/env python3
"""Compile CPU of a realistic test file: the harness side by side with doctest (Debian's
doctest-dev), the same 50 tests written for each.

    bench/run_header_bench.py [--runs 9] [--no-check]

bench/compile_input/realistic_harness.cpp holds 50 declarations (plain tests, fixtures, table
tests, typed tests, several checks each) of code in bench/compile_input/inventory.hpp;
realistic_doctest.cpp the same tests for doctest (a table test there is a loop over its rows with
CAPTURE, a typed fixture a TEST_CASE_TEMPLATE making the fixture). Both are compiled with one
command, `c++ -std=c++20 -Wall -Wextra LEVEL -I include -I bench/compile_input -c`, at LEVEL
`-O0 -g` and `-O2`: the harness's public headers from this checkout (what the package installs),
doctest's from /usr/include. The CPU time of a compile is the user + system time of the compiler
driver and everything it ran (cc1plus, as), from getrusage(RUSAGE_CHILDREN). Each round compiles
the four (file, level) pairs once in a rotating order, and the ratio harness / doctest is taken per
round and level; the table gives the medians and the range of the per-round ratios.

Before timing, unless --no-check, both files are built into executables and run (the harness's
against build/default's libraries, doctest's with its own main), and must pass: the two files test
the same code and both must hold. The preprocessed size of each file and of each header alone is
printed too, and whether the harness's file pulls in <thread> (it must not).
"""
import argparse
import resource
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import bench_common as bc

INPUT = bc.ROOT / "bench" / "compile_input"
FILES = {"harness": INPUT / "realistic_harness.cpp", "doctest": INPUT / "realistic_doctest.cpp"}
LEVELS = {"-O0 -g": ["-O0", "-g"], "-O2": ["-O2"]}
TARGET = 1.0
NEWLINE = "\n"


def compile_command(source, level, output):
    return ["c++", "-std=c++20", "-Wall", "-Wextra", *LEVELS[level], "-I", str(bc.ROOT / "include"),
            "-I", str(INPUT), "-c", str(source), "-o", str(output)]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed_compile(command):
    before = children_cpu()
    subprocess.run(command, check=True)
    return children_cpu() - before


def preprocessed_lines(text_or_file, is_text=False):
    source = ["-x", "c++", "-"] if is_text else [str(text_or_file)]
    proc = subprocess.run(["c++", "-std=c++20", "-E", "-I", str(bc.ROOT / "include"), "-I", str(INPUT), *source],
                          input=text_or_file if is_text else None, capture_output=True, text=True, check=True)
    return proc.stdout


def check_both_pass(work):
    """Builds and runs both files; exits when either fails to build or a test fails."""
    bc.build(["harness", "harness_default_main"])
    lib = bc.BUILD
    harness_exe = work / "realistic_harness"
    subprocess.run(compile_command(FILES["harness"], "-O0 -g", work / "h.o"), check=True)
    subprocess.run(["c++", str(work / "h.o"), "-o", str(harness_exe),
                    "-Wl,--whole-archive", str(lib / "harness" / "libharness_default_main.a"), "-Wl,--no-whole-archive",
                    str(lib / "harness" / "libharness.a"), str(lib / "platform" / "libplatform.a"),
                    str(lib / "libnai_libbacktrace.a"), "-ltinfo", "-lpthread"], check=True)
    main = work / "doctest_main.cpp"
    main.write_text("#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n#include <doctest/doctest.h>\n")
    doctest_exe = work / "realistic_doctest"
    subprocess.run(compile_command(FILES["doctest"], "-O0 -g", work / "d.o"), check=True)
    subprocess.run(["c++", "-std=c++20", str(main), str(work / "d.o"), "-o", str(doctest_exe)], check=True)
    for exe in (harness_exe, doctest_exe):
        proc = subprocess.run([str(exe)], capture_output=True, text=True)
        if proc.returncode != 0:
            sys.exit(f"{exe.name} failed:\n{proc.stdout}{proc.stderr}")
        print(f"{exe.name}: passes ({proc.stdout.strip().splitlines()[-1] if proc.stdout.strip() else ''})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--no-check", action="store_true", help="do not build and run the two files first")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="header_bench.") as tmp:
        work = Path(tmp)
        if not args.no_check:
            check_both_pass(work)

        harness_text = preprocessed_lines(FILES["harness"])
        sizes = [("realistic_harness.cpp", harness_text),
                 ("realistic_doctest.cpp", preprocessed_lines(FILES["doctest"])),
                 ("<harness/harness.hpp>", preprocessed_lines("#include <harness/harness.hpp>\n", True)),
                 ("<doctest/doctest.h>", preprocessed_lines("#include <doctest/doctest.h>\n", True)),
                 ("inventory.hpp", preprocessed_lines('#include "inventory.hpp"\n', True))]
        print("\npreprocessed lines:")
        for name, text in sizes:
            print(f"  {name:<24} {text.count(NEWLINE)}")
        pulls_thread = "bits/std_thread.h" in harness_text
        print(f"  the harness's file includes <thread>: {'yes' if pulls_thread else 'no'}")

        pairs = [(name, level) for level in LEVELS for name in FILES]
        cpu = {pair: [] for pair in pairs}
        for round_number in range(args.runs):
            shift = round_number % len(pairs)
            for name, level in pairs[shift:] + pairs[:shift]:
                cpu[(name, level)].append(timed_compile(compile_command(FILES[name], level, work / "x.o")))

    print(f"\nCompile CPU of the realistic 50-test file, {args.runs} interleaved rounds\n")
    rows = []
    for level in LEVELS:
        ratios = [h / d for h, d in zip(cpu[("harness", level)], cpu[("doctest", level)])]
        ratio = statistics.median(ratios)
        rows.append([level, f"{statistics.median(cpu[('harness', level)]):.2f}",
                     f"{statistics.median(cpu[('doctest', level)]):.2f}", f"{ratio:.3f}",
                     f"{min(ratios):.3f}-{max(ratios):.3f}",
                     f"at most {TARGET}: {'met' if ratio <= TARGET else 'not met'}"])
    bc.print_table(["level", "harness CPU s", "doctest CPU s", "harness / doctest (median of rounds)",
                    "per-round range", "target"], rows)


if __name__ == "__main__":
    main()
