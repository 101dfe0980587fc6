#!/usr/bin/env python3
"""Child-output drain: a child writing 512 MiB on standard output and 512 MiB on standard error,
drained by our child-process runner and by two floors, side by side in one run.

    bench/run_drain_bench.py [--runs 10] [--mib 512] [--no-build] [--before RUNNER]

  shell floor        bash -c 'head -c 1G /dev/zero | cat > /dev/null'
  C floor            bench/drain_floor.c: posix_spawn, one thread polling both pipes, bytes discarded
  C floor, 1 MiB     the same with both pipes enlarged to 1 MiB (F_SETPIPE_SZ)
  C floor, kept      the same keeping every byte in a realloc'd buffer per stream
  C floor, mapped    the same keeping every byte in one reserved huge-page mapping per stream, read
                     into directly: the cheapest way to keep the bytes in fresh memory
  C floor, 1 MiB pipes, mapped   both: the pipes the runner reads, and the bytes kept as it keeps them
  runner             bench/drain_runner.cpp: platform::Command::run, which keeps every byte and
                     reads 1 MiB pipes
  runner before      with --before, another build's drain_runner, for the effect of a change
Throughput is the total bytes over the median wall time. "vs C floor" and "vs kept floor" are
throughput ratios (above 1x: faster than that floor) against the C floor that discards the bytes
and the one that keeps them. The runner enlarges its pipes to 1 MiB, so the floor that reads the
same pipe is "C floor, 1 MiB pipes": "time vs same pipe" is each contender's wall time over that
floor's, taken per round (the median of the rounds; at most 1x: at least as fast). Peak memory is
each contender's (its process tree); the runner holds the captured output.
"""
import statistics
import argparse

import bench_common as bc


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--mib", type=int, default=512, help="MiB on each stream")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--before", help="another build's drain_runner, run beside this one")
    args = parser.parse_args()
    if not args.no_build:
        bc.build(["run_measured", "drain_child", "drain_floor", "drain_runner"])

    total = 2 * args.mib * 1024 * 1024
    child = [bc.BIN / "drain_child", str(args.mib)]
    floor = bc.BIN / "drain_floor"
    contenders = {
        "shell floor": (["bash", "-c", f"head -c {total} /dev/zero | cat > /dev/null"], None),
        "C floor": ([floor, *child], None),
        "C floor, 1 MiB pipes": ([floor, "--pipe-size", "1048576", *child], None),
        "C floor, bytes kept": ([floor, "--keep", *child], None),
        "C floor, kept mapped": ([floor, "--keep-mapped", *child], None),
        "C floor, 1 MiB pipes, mapped": ([floor, "--pipe-size", "1048576", "--keep-mapped", *child], None),
        "runner": ([bc.BIN / "drain_runner", *child], None),
    }
    if args.before:
        contenders["runner before"] = ([args.before, *child], None)

    def check(name, sample):
        # Every drain must report the exact byte count (the shell floor prints nothing).
        return sample.status == 0 and (name == "shell floor" or sample.stdout.strip() == str(total).encode())

    samples = bc.interleaved(contenders, args.runs, check, capture=True)
    floor_rate = total / bc.median_wall(samples["C floor"])
    kept_rate = total / bc.median_wall(samples["C floor, bytes kept"])
    same_pipe = samples["C floor, 1 MiB pipes"]
    rows = []
    for name, runs in samples.items():
        rate = total / bc.median_wall(runs)
        per_round = statistics.median(s.wall / f.wall for s, f in zip(runs, same_pipe))
        rows.append([name, f"{bc.median_wall(runs) * 1000:.0f}", f"{rate / 2**30:.2f}",
                     f"{rate / floor_rate:.2f}x", f"{rate / kept_rate:.2f}x", f"{per_round:.2f}x",
                     f"{bc.median_rss_mib(runs):.0f}"])
    print(f"\nChild-output drain: {total // 2**20} MiB, {args.runs} interleaved runs each\n")
    bc.print_table(["drain", "median ms", "GiB/s", "vs C floor", "vs kept floor", "time vs same pipe",
                    "peak MiB"], rows)


if __name__ == "__main__":
    main()
