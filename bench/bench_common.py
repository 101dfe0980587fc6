"""What the benchmark scripts share: building the programs, timing one run, and printing tables.

A run is timed by bench/run_measured.c from just before its process starts to the moment wait4()
reaps it; its peak memory is the ru_maxrss that wait4() returns, which covers the process and every
child it waited for.
"""
import json
import os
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


# Where a run is made to see the machine as one processor (one_cpu): a file holding "0", bound over
# the kernel's list of online processors.
ONLINE_ZERO = ROOT / "build" / "online-0"


def one_cpu():
    """The command prefix that runs a program on a machine that shows one processor: in a mount
    namespace of its own (unshare -m, which needs root) with a file holding "0" bound over
    /sys/devices/system/cpu/online, pinned to processor 0. Both the processor count a program
    reads and the processors it may use say one."""
    ONLINE_ZERO.parent.mkdir(parents=True, exist_ok=True)
    ONLINE_ZERO.write_text("0\n")
    return ["taskset", "-c", "0", "unshare", "-m", "sh", "-c",
            'mount --bind "$0" /sys/devices/system/cpu/online && exec "$@"', str(ONLINE_ZERO)]


# The command prefix that runs a program on two processors.
TWO_CORES = ["taskset", "-c", "0,1"]


def measure(argv, env=None, capture=False, prefix=()):
    """Runs `argv` once through run_measured, with standard input and error on /dev/null, and
    returns its Sample. Standard output goes to /dev/null unless `capture`. `prefix` (one_cpu(),
    TWO_CORES) comes before run_measured: what it costs is not timed."""
    proc = subprocess.run([*prefix, str(BIN / "run_measured"), *[str(a) for a in argv]], env=env,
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
    busy machine slows them alike. `contenders` maps a name to (argv, env) or (argv, env,
    prefix), `prefix` as measure() takes it. Returns name -> list
    of Samples. Stops with a message when a run fails `check`. Standard output goes to /dev/null
    unless `capture` (a pipe read by this script costs the writer far more than /dev/null)."""
    samples = {name: [] for name in contenders}
    names = list(contenders)
    for round_number in range(runs):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            argv, env, *prefix = contenders[name]
            sample = measure(argv, env, capture=capture, prefix=prefix[0] if prefix else ())
            if not check(name, sample):
                sys.exit(f"{name}: run {round_number + 1} failed with status {sample.status}: "
                         f"{' '.join(map(str, argv))}")
            samples[name].append(sample)
    return samples


def median_wall(samples):
    return statistics.median(s.wall for s in samples)


def slopes(small, large, count_small, count_large):
    """Per round, the cost per test in microseconds between a run of `count_small` tests and one
    of `count_large` (lists of Samples of the same rounds)."""
    return [(b.wall - a.wall) / (count_large - count_small) * 1e6 for a, b in zip(small, large)]


def median_ratio(numerators, denominators):
    """The median over the rounds of the ratio of two figures measured in the same round."""
    return statistics.median(n / d for n, d in zip(numerators, denominators))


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


@dataclass
class Figure:
    """One measured figure against its target: `value` in `unit`, to be `bound` ("at most" or
    "at least") `target`."""
    name: str
    value: float
    unit: str
    target: float
    bound: str

    def holds(self):
        return self.value <= self.target if self.bound == "at most" else self.value >= self.target

    def verdict(self):
        return "holds" if self.holds() else "does not hold"


def load_text():
    """The machine's load averages over 1, 5 and 15 minutes, as uptime gives them."""
    return ", ".join(f"{v:.1f}" for v in os.getloadavg())


def emit(figures):
    """Hands `figures` to bench/run_all.py, which names a file in BENCH_FIGURES (one JSON object
    a line); without it, does nothing: the script has printed its own table."""
    path = os.environ.get("BENCH_FIGURES")
    if not path:
        return
    with open(path, "a", encoding="utf-8") as out:
        for f in figures:
            out.write(json.dumps({"name": f.name, "value": f.value, "unit": f.unit, "target": f.target,
                                  "bound": f.bound}) + "\n")
