#!/usr/bin/env python3
"""Runs every whole-program benchmark and prints one Markdown table (bench/run-all.sh builds first).

    bench/run_all.py --build-dir DIR [--core 0] [--runs 3] [--no-ngspice-100] [--work-dir DIR]

Figures (MB = 2^20 bytes):
  * `net-vane format` beside `wc -l` on one 100 MB file made by repeating the corpus's UTF-8
    netlists, one core (taskset), best wall time of --runs;
  * analyze_document (bench/analyze_file_bench) on 1, 20 and 100 MB netlists from gen-netlist,
    one core, with the server's default options (extracted analysis from 16 MB on), and the
    20 MB one once more in full mode;
  * didOpen -> diagnostics and one-character didChange -> diagnostics on 20 MB through the real
    server over pipes (bench/latency_bench.py; the change includes the 150 ms debounce);
  * hover and definition p50/p99 on 20 MB through the real server (bench/requests_bench);
  * the server's own scenarios (bench/server_bench.py, one server process each): documentSymbol
    on 15 MB, the peak memory of 20 MB opened and edited, 11.4 MB of one repeated element line
    (a duplicate warning per line), one didChange of 30,000 edits ("replace all"), a
    configuration change with 100 and with 400 open documents, 8 documents that include one
    8 MB library, a root with 8,000 included files and 8,000 unknown models, and 40 distinct
    2 MB netlists opened, changed once and all closed, twice on one server: the peak with all
    open and the resident memory 1 s after the closes, and the longest hover round trip in that
    second (while freed memory is given back) beside the same hovers with nothing pending;
  * ngspice reading the same 20 MB (and 100 MB) netlist in batch mode, one core: the netlist with
    its analysis line removed, so `ngspice -b -n` reads, expands and sets up the circuit and
    then stops, as no simulation is requested.
Peak memory is each measured process's own maximum resident set, as GNU time reports it
(bench/measured.py); for the server scenarios, the server's own high-water mark (VmHWM).
"""

import argparse
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

from corpus_input import write_corpus_input
from measured import Run, best_of, run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.normpath(os.path.join(ROOT, "..", "shared", "corpus"))
GENERATOR = os.path.normpath(os.path.join(ROOT, "..", "shared", "tools", "gen-netlist"))
MB = 1024 * 1024
ANALYSES = ("tran", "op", "ac", "dc", "noise", "tf", "disto", "pz", "sens", "pss", "sp")


def generated(path, megabytes):
    if not os.path.exists(path):
        with open(path + ".part", "wb") as out:
            subprocess.run([sys.executable, GENERATOR, str(megabytes)], stdout=out, check=True)
        os.replace(path + ".part", path)
    return path


def read_only_copy(source, path):
    """The netlist without its analysis lines: ngspice then reads it and stops."""
    pattern = re.compile(rb"^\s*\.(%s)\b" % b"|".join(a.encode() for a in ANALYSES), re.IGNORECASE)
    with open(source, "rb") as inp, open(path, "wb") as out:
        for line in inp:
            if not pattern.match(line):
                out.write(line)
    return path


def machine():
    model = platform.processor() or "unknown CPU"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as info:
        memory_kb = int(info.readline().split()[1])
    load = os.getloadavg()[0]
    return "%s, %d cores, %.1f GB memory, Linux %s; load average %.1f at start" % (
        model, os.cpu_count(), memory_kb / MB, platform.release(), load)


def analyze(bench, path, core, runs, mode):
    env = dict(os.environ, NET_VANE_NETLIST=path, NET_VANE_ANALYSIS_MODE=mode, NET_VANE_REPETITIONS=str(runs))
    status, result = run(["taskset", "-c", core, bench, "--benchmark_format=json"], env, capture=True)
    if status != 0:
        sys.exit("analyze_file_bench failed:\n" + result.output[-2000:])
    report = json.loads(result.output[result.output.index("{"):])
    timed = [b for b in report["benchmarks"] if b.get("run_type") == "iteration"]
    best = min(timed, key=lambda b: b["real_time"])
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[best["time_unit"]]
    return Run(best["real_time"] * scale, best["cpu_time"] * scale, result.peak), bool(best["extracted"])


def latency(binary, path, rounds):
    status, result = run([sys.executable, os.path.join(HERE, "latency_bench.py"), "--binary", binary,
                          "--netlist", path, "--rounds", str(rounds)], capture=True)
    if status != 0:
        sys.exit("latency_bench.py failed:\n" + result.output[-2000:])
    figures = {}
    for line in result.output.splitlines():
        found = re.match(r"(.*?)\s+median\s+([\d.]+) ms\s+min\s+([\d.]+) ms\s+max\s+([\d.]+) ms", line)
        if found:
            figures[found.group(1).strip()] = tuple(float(found.group(i)) for i in (2, 3, 4))
    return figures


def requests(bench, binary, path):
    env = dict(os.environ, NET_VANE_BIG_NETLIST=path, NET_VANE_BINARY=binary)
    status, result = run([bench, "--benchmark_filter=^(hover|definition)/", "--benchmark_format=json"], env,
                         capture=True)
    if status != 0:
        sys.exit("requests_bench failed:\n" + result.output[-2000:])
    start = result.output.find("{")
    report = json.loads(result.output[start:]) if start >= 0 else {"benchmarks": []}
    answers = {b["name"].split("/")[0]: (b["median_ms"], b["p99_ms"])
               for b in report["benchmarks"] if "median_ms" in b}
    if set(answers) != {"hover", "definition"}:
        sys.exit("requests_bench gave no hover/definition figures:\n" + result.output[-2000:])
    return answers


def server_scenario(binary, *arguments):
    """One scenario of bench/server_bench.py: its figures by name."""
    status, result = run([sys.executable, os.path.join(HERE, "server_bench.py"), "--binary", binary] +
                         [str(a) for a in arguments], capture=True)
    if status != 0:
        sys.exit("server_bench.py %s failed:\n%s" % (arguments[0], result.output[-2000:]))
    line = [l for l in result.output.splitlines() if l.startswith(arguments[0] + " ")][-1]
    # A value may hold spaces (a quoted message): each one runs up to the next " key=".
    return dict(re.findall(r"(\w[\w-]*)=(.*?)(?= \w[\w-]*=|$)", line[len(arguments[0]) + 1:]))


def seconds(value):
    return "%.3f s" % value if value < 10 else "%.1f s" % value


def timing(result):
    """Wall time, and the CPU time beside it: on a busy machine the two part."""
    return "%s (CPU %s)" % (seconds(result.wall), seconds(result.cpu))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--core", default="0", help="the core of the one-core figures (taskset -c)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-ngspice-100", action="store_true", help="skip ngspice on 100 MB (about a minute)")
    parser.add_argument("--work-dir", help="keep the generated inputs here (default: a temporary folder)")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "net-vane", "net-vane")
    analyze_bench = os.path.join(args.build_dir, "bench", "analyze_file_bench")
    requests_bench = os.path.join(args.build_dir, "bench", "requests_bench")
    for program in (binary, analyze_bench, requests_bench):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build it first (bench/run-all.sh does)" % program)
    ngspice = shutil.which("ngspice")
    header = machine()

    scratch = None if args.work_dir else tempfile.TemporaryDirectory(prefix="net-vane-bench-")
    work = args.work_dir or scratch.name
    os.makedirs(work, exist_ok=True)
    rows = []

    def row(measure, input_name, time_text, throughput="", peak=None, size=None, target=""):
        memory = "" if peak is None else "%.0f MB (%.1f×)" % (peak / MB, peak / size)
        rows.append((measure, input_name, time_text, throughput, memory, target))

    def met(ok):
        return "met" if ok else "**not met**"

    print("building inputs in %s ..." % work, file=sys.stderr)
    corpus100 = os.path.join(work, "corpus-100.sp")
    if os.path.exists(corpus100):
        size100 = os.path.getsize(corpus100)
    else:
        size100 = write_corpus_input(corpus100, CORPUS, 100 * MB)
    netlists = {mb: generated(os.path.join(work, "gen-%d.sp" % mb), mb) for mb in (1, 8, 15, 20, 100)}
    pin = ["taskset", "-c", args.core]

    print("format and wc -l ...", file=sys.stderr)
    fmt = best_of(pin + [binary, "format", corpus100], args.runs)
    wc = best_of(pin + ["wc", "-l", corpus100], args.runs)
    fmt_rate = size100 / MB / fmt.wall
    row("`net-vane format`, one core", "corpus netlists, 100 MB", timing(fmt), "%.0f MB/s" % fmt_rate,
        fmt.peak, size100, "≥150 MB/s: %s; peak ≤4×: %s" % (met(fmt_rate >= 150), met(fmt.peak <= 4 * size100)))
    row("`wc -l`, one core", "same file", timing(wc), "%.0f MB/s" % (size100 / MB / wc.wall), wc.peak, size100)

    print("analyze_document ...", file=sys.stderr)
    for mb, mode in ((1, "auto"), (20, "auto"), (20, "full"), (100, "auto")):
        size = os.path.getsize(netlists[mb])
        result, extracted = analyze(analyze_bench, netlists[mb], args.core, args.runs if mb < 100 else 1, mode)
        target = ""
        if mb == 20 and mode == "auto":
            target = "<1 s: %s; peak <10×: %s" % (met(result.wall < 1.0), met(result.peak < 10 * size))
        row("`analyze_document`, one core, %s" % ("extracted" if extracted else "full"),
            "gen-netlist %d MB" % mb, timing(result), "%.1f MB/s" % (size / MB / result.wall),
            result.peak, size, target)

    print("server latency ...", file=sys.stderr)
    figures = latency(binary, netlists[20], max(args.runs, 3))
    for key, label in (("didOpen -> publishDiagnostics", "didOpen → diagnostics"),
                       ("one-character didChange -> publication", "didChange → diagnostics (150 ms debounce incl.)")):
        if key in figures:
            median, low, high = figures[key]
            row(label + ", real server", "gen-netlist 20 MB",
                "median %.0f ms (min %.0f, max %.0f)" % (median, low, high))
    answers = requests(requests_bench, binary, netlists[20])
    for name in ("hover", "definition"):
        if name in answers:
            p50, p99 = answers[name]
            row("%s, real server" % name, "gen-netlist 20 MB", "p50 %.2f ms, p99 %.2f ms" % (p50, p99))

    print("server scenarios ...", file=sys.stderr)
    figures = server_scenario(binary, "document-symbol", "--netlist", netlists[15])
    size = int(figures["bytes"])
    row("documentSymbol, real server", "gen-netlist 15 MB", seconds(float(figures["seconds"])), "",
        int(figures["peak"]), size, "≤1 s: %s; peak ≤10×: %s" % (met(float(figures["seconds"]) <= 1.0),
                                                               met(int(figures["peak"]) <= 10 * size)))
    figures = server_scenario(binary, "open-edit", "--netlist", netlists[20])
    size = int(figures["bytes"])
    row("didOpen + 3 didChanges, real server", "gen-netlist 20 MB", "", "", int(figures["peak"]), size,
        "peak ≤10×: %s" % met(int(figures["peak"]) <= 10 * size))
    figures = server_scenario(binary, "repeated-lines", "--megabytes", "11.4")
    size = int(figures["bytes"])
    row("didOpen → diagnostics, real server", "11.4 MB of «R1 a b 1» lines", seconds(float(figures["seconds"])),
        "", int(figures["peak"]), size, "≤10 s: %s; peak ≤40×: %s" % (met(float(figures["seconds"]) <= 10),
                                                                    met(int(figures["peak"]) <= 40 * size)))
    figures = server_scenario(binary, "replace-all", "--edits", 30000)
    row("didChange of 30,000 edits (replace all) until handled, real server",
        "%.1f MB" % (int(figures["bytes"]) / MB), seconds(float(figures["seconds"])), "", None, None,
        "≤0.2 s: %s" % met(float(figures["seconds"]) <= 0.2))
    configuration = {}
    for documents in (100, 400):
        figures = server_scenario(binary, "configuration", "--documents", documents)
        configuration[documents] = float(figures["seconds"])
        row("configuration change → all published, real server", "%d documents of 50 KB" % documents,
            seconds(configuration[documents]), "%.1f MB/s" % (int(figures["total_bytes"]) / MB /
                                                            configuration[documents]))
    rows[-1] = rows[-1][:5] + ("linear: 400 took %.1f× of 100%s" % (
        configuration[400] / configuration[100],
        "" if configuration[400] <= 6 * configuration[100] else " (**not met**)"),)
    figures = server_scenario(binary, "shared-library", "--documents", 8, "--library", netlists[8])
    row("8 documents including one library, real server", "gen-netlist 8 MB as the library", "", "",
        int(figures["peak"]), int(figures["library_bytes"]),
        "+%.0f MB per extra document (≤15): %s" % (float(figures["per_extra"]) / MB,
                                                  met(float(figures["per_extra"]) <= 15 * MB)))
    for count in (2000, 8000):
        figures = server_scenario(binary, "includes", "--count", count)
        row("didOpen → diagnostics, real server", "root with %d includes and %d unknown models" % (count, count),
            seconds(float(figures["seconds"])))
    figures = server_scenario(binary, "memory-return", "--documents", 40, "--megabytes", 2, "--rounds", 2,
                              "--work-dir", work)
    size = int(figures["bytes"])
    after = [int(figures["after%d" % r]) for r in (1, 2)]
    for r in (1, 2):
        row("40 documents opened, changed once, all closed: round %d, real server" % r,
            "40 gen-netlist 2 MB (seeds 1–40)", "", "resident 1 s after closing: %.0f MB" % (after[r - 1] / MB),
            int(figures["peak%d" % r]), size,
            "" if r == 1 else "≤ 100 MB resident 1 s after closing, both rounds: %s" % met(max(after) <= 100 * MB))
    row("hover while the closes' memory is given back, real server", "one small document beside the 40",
        "longest %s ms in the second after the closes; %s ms with nothing pending" % (
            figures["hover_after_close_ms"], figures["hover_quiet_ms"]))

    if ngspice:
        for mb in (20,) if args.no_ngspice_100 else (20, 100):
            print("ngspice %d MB ..." % mb, file=sys.stderr)
            copy = read_only_copy(netlists[mb], os.path.join(work, "gen-%d-read-only.sp" % mb))
            result = best_of(pin + [ngspice, "-b", "-n", copy], args.runs if mb < 100 else 1, capture=True,
                             allowed=(0, 1))
            if "Circuit:" not in result.output:
                sys.exit("ngspice did not read the circuit:\n" + result.output[-2000:])
            size = os.path.getsize(copy)
            row("`ngspice -b -n` reads the netlist, one core", "gen-netlist %d MB, no analysis line" % mb,
                timing(result), "%.1f MB/s" % (size / MB / result.wall), result.peak, size)
    else:
        row("ngspice", "", "not installed (scripts/setup.sh installs it)")

    print("Machine: " + header)
    print()
    print("| measure | input | time | throughput | peak memory (× input) | target |")
    print("|---|---|---|---|---|---|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    if scratch:
        scratch.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
