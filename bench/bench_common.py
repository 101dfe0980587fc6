"""What the benchmark scripts share: building the programs, timing one run, and printing tables.

A run is timed by bench/run_measured.c from just before its process starts to the moment wait4()
reaps it; its peak memory is the ru_maxrss that wait4() returns, which covers the process and every
child it waited for.
"""
import statistics
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "default"
BIN = BUILD / "bin"


def build(targets):
    """Configures the default preset and builds `targets` in build/default."""
    subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "--target", *targets], cwd=ROOT, check=True)


@dataclass
class Sample:
    wall: float       # seconds
    maxrss_kib: int   # peak resident size of the process tree, KiB
    status: int       # exit status (negative: killed by that signal)
    stdout: bytes     # standard output when captured, else b""


def measure(argv, env=None, capture=False):
    """Runs `argv` once through run_measured, with standard input and error on /dev/null, and
    returns its Sample. Standard output goes to /dev/null unless `capture`."""
    proc = subprocess.run([str(BIN / "run_measured"), *[str(a) for a in argv]], env=env,
                          stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=False)
    report = proc.stderr.decode(errors="replace").strip().splitlines()
    if proc.returncode != 0 or not report:
        sys.exit(f"could not measure {' '.join(map(str, argv))}: {proc.stderr!r}")
    wall, maxrss, status = report[-1].split()
    return Sample(float(wall), int(maxrss), int(status), proc.stdout if capture else b"")


def interleaved(contenders, runs, check=lambda name, sample: sample.status == 0, capture=False):
    """Runs every contender `runs` times, one round at a time and in a rotating order, so that a
    busy machine slows them alike. `contenders` maps a name to (argv, env). Returns name -> list
    of Samples. Stops with a message when a run fails `check`. Standard output goes to /dev/null
    unless `capture` (a pipe read by this script costs the writer far more than /dev/null)."""
    samples = {name: [] for name in contenders}
    names = list(contenders)
    for round_number in range(runs):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            argv, env = contenders[name]
            sample = measure(argv, env, capture=capture)
            if not check(name, sample):
                sys.exit(f"{name}: run {round_number + 1} failed with status {sample.status}: "
                         f"{' '.join(map(str, argv))}")
            samples[name].append(sample)
    return samples


def median_wall(samples):
    return statistics.median(s.wall for s in samples)


def median_rss_mib(samples):
    return statistics.median(s.maxrss_kib for s in samples) / 1024


def print_table(header, rows):
    """Prints rows of strings as a Markdown table with the columns aligned."""
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
