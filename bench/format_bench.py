#!/usr/bin/env python3
"""Times `net-vane format` on a 100 MB netlist made of the real corpus netlists.

    bench/format_bench.py [--binary PATH] [--size-mb 100] [--runs 3]

Builds the input by repeating the corpus files that are valid UTF-8 (licence, readme and list
files left out; bench/corpus_input.py) until it reaches the size, then runs, pinned to one core
with `taskset -c 0`, `net-vane format FILE` (output to /dev/null) and `wc -l FILE` on the same
file. Prints the best wall time of the runs, the throughput in MB/s and the command's own peak
resident memory (bench/measured.py), also as a multiple of the input size. Without --binary it
builds build/default/net-vane/net-vane first. When the Google Benchmark program bench/format_bench of
the same build exists, its in-process figure for format_document alone (no file reading, no
output) is added as a last row.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from corpus_input import write_corpus_input
from measured import best_of

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "..", "shared", "corpus")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", help="net-vane executable (default: build it)")
    parser.add_argument("--corpus", default=CORPUS)
    parser.add_argument("--size-mb", type=float, default=100)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    binary = args.binary
    if binary is None:
        build = os.path.join(ROOT, "build", "default")
        subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "net-vane", "format_bench"],
                       cwd=ROOT, check=True)
        binary = os.path.join(build, "net-vane", "net-vane")
    pin = ["taskset", "-c", "0"] if shutil.which("taskset") else []

    with tempfile.TemporaryDirectory(prefix="net-vane-format-bench-") as scratch:
        netlist = os.path.join(scratch, "big.sp")
        size = write_corpus_input(netlist, args.corpus, int(args.size_mb * 1024 * 1024))
        rows = [
            ("net-vane format", best_of(pin + [binary, "format", netlist], args.runs)),
            ("wc -l", best_of(pin + ["wc", "-l", netlist], args.runs)),
        ]

    in_process = None
    program = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(binary))),
                           "bench", "format_bench")
    if os.path.exists(program):
        report = subprocess.run(pin + [program, "--benchmark_format=json"], capture_output=True,
                                text=True, check=True)
        in_process = json.loads(report.stdout)["benchmarks"][0]["bytes_per_second"]

    mb = size / (1024 * 1024)
    print("input: %.1f MB of corpus netlists%s" % (mb, ", one core (taskset -c 0)" if pin else ""))
    print("%-16s %9s %9s %12s %10s" % ("command", "seconds", "MB/s", "peak RSS MB", "x input"))
    for name, result in rows:
        print("%-16s %9.3f %9.1f %12.1f %10.2f" % (
            name, result.wall, mb / result.wall, result.peak / (1024 * 1024), result.peak / size))
    if in_process:
        print("%-16s %9.3f %9.1f %12s %10s  (format_document alone, in process)" % (
            "format_document", mb / (in_process / (1024 * 1024)), in_process / (1024 * 1024),
            "-", "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
