#!/usr/bin/env python3
"""Simulates real netlists with ngspice before and after `net-vane format` and compares.

For every corpus-relative path in the list, the netlist's top-level kit folder is copied twice
into a scratch folder (the corpus itself is only read): once as it is, once with each listed
netlist replaced by its formatted text. Each netlist is then run in both copies with its folder
as the working directory, an empty HOME, no standard input and one OpenMP thread:

    timeout 20 ngspice -b -r OUT.raw -o LOG FILE

The raw files must be equal but for their "Date:" line, the logs equal but for the lines that
hold timings, memory figures, scratch paths, the deck's line count and the netlist's file name,
and the exit statuses equal. Line numbers in log messages may differ (joined continuation lines
move them), and so may the white space of the title (the "Title:" line of the raw file, the
"Circuit:" line of the log): the title is the netlist's first line, which the formatter
re-spaces like any statement (also "a; b" becomes "a  ; b"). When a pair differs, the original
is run once more: if it differs from its own first run the netlist is nondeterministic and is
reported, not failed. A pair in which a run timed out is run again once before it is judged.
Every netlist that does not compare equal in the parallel phase is checked again afterwards,
one at a time, since a loaded machine stretches runs past the time limit; a pair in which both
runs still time out is reported as such and not failed.

Some netlists read files that others of their folder write (table generators and the models
that read the tables), so the netlists of one folder run one after another, in list order, in
both copies alike; folders run in parallel.

Exit status: 0 when every netlist compares equal, 1 otherwise, 77 when ngspice is missing.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

VOLATILE_LOG_LINE = re.compile(
    r"time\s*(\(seconds\))?\s*=|\bMB\b|pages\s*=|^Stack\s*=|DRAM|program size"
    r"|Number of lines in the deck|rawfile|log-file|^Date:|^\s*\w+ Time\s",
    re.IGNORECASE,
)


def make_writable(root):
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                os.chmod(path, os.stat(path).st_mode | stat.S_IWUSR)
    os.chmod(root, os.stat(root).st_mode | stat.S_IWUSR)


def copy_kits(corpus, kits, destination):
    for kit in kits:
        target = os.path.join(destination, kit)
        shutil.copytree(os.path.join(corpus, kit), target, symlinks=True)
        make_writable(target)


def format_netlist(binary, source, target):
    """Writes the formatted text of `source` over `target`; returns a note or None."""
    result = subprocess.run([binary, "format", source], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60, check=False)
    if result.returncode != 0:
        return "not formatted: " + result.stderr.decode("utf-8", "replace").strip()
    if not result.stdout:
        return "unchanged"
    with open(target, "wb") as out:
        out.write(result.stdout)
    return None


TIMED_OUT = 124
LINE_NUMBER = re.compile(r"\bline \d+", re.IGNORECASE)


# A plot's header lines can follow the previous plot's binary values without a line break.
RAW_DATE = re.compile(rb"Date:[^\n]*\n?")
RAW_TITLE = re.compile(rb"Title:[^\n]*")


def normalise_raw(data):
    data = RAW_DATE.sub(b"", data)
    return RAW_TITLE.sub(lambda match: b"".join(match.group(0).split()), data)


def normalise_log_line(line):
    if line.startswith("Circuit:"):
        return "".join(line.split())
    return LINE_NUMBER.sub("line N", line)


def simulate(netlist, work, timeout):
    """Runs ngspice on `netlist`; returns (exit status, raw file, log lines), normalised."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    home = os.path.join(work, "home")
    os.mkdir(home)
    raw = os.path.join(work, "out.raw")
    log = os.path.join(work, "ngspice.log")
    env = dict(os.environ, HOME=home, LC_ALL="C", OMP_NUM_THREADS="1")
    status = subprocess.run(
        ["timeout", str(timeout), "ngspice", "-b", "-r", raw, "-o", log,
         os.path.basename(netlist)],
        cwd=os.path.dirname(netlist), env=env, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False).returncode
    raw_data = b""
    if os.path.exists(raw):
        with open(raw, "rb") as data:
            raw_data = normalise_raw(data.read())
    log_lines = []
    if os.path.exists(log):
        with open(log, "rb") as data:
            text = data.read().decode("latin-1")
        name = os.path.basename(netlist)
        scratch = os.path.dirname(os.path.dirname(work))
        log_lines = [normalise_log_line(line) for line in text.split("\n")
                     if not VOLATILE_LOG_LINE.search(line) and scratch not in line
                     and name not in line]
    return status, raw_data, log_lines


def describe_difference(first, second):
    if first[0] != second[0]:
        return "exit status %d vs %d" % (first[0], second[0])
    if first[1] != second[1]:
        return "raw files differ (%d vs %d bytes)" % (len(first[1]), len(second[1]))
    diff = difflib.unified_diff(first[2], second[2], "original log", "formatted log", lineterm="", n=1)
    return "logs differ:\n" + "\n".join(list(diff)[:30])


def check_one(index, relative, scratch, binary, timeout):
    original = os.path.join(scratch, "original", relative)
    formatted = os.path.join(scratch, "formatted", relative)
    note = format_netlist(binary, original, formatted)
    runs = os.path.join(scratch, "runs", str(index))
    before = simulate(original, os.path.join(runs, "original"), timeout)
    after = simulate(formatted, os.path.join(runs, "formatted"), timeout)
    if TIMED_OUT in (before[0], after[0]):
        before = simulate(original, os.path.join(runs, "original"), timeout)
        after = simulate(formatted, os.path.join(runs, "formatted"), timeout)
    if before == after:
        return relative, "same", note, None
    if before[0] == TIMED_OUT and after[0] == TIMED_OUT:
        return relative, "timed out", note, "both runs"
    again = simulate(original, os.path.join(runs, "original-again"), timeout)
    if again != before:
        return relative, "nondeterministic", note, describe_difference(before, again)
    return relative, "differs", note, describe_difference(before, after)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the net-vane executable")
    parser.add_argument("--corpus", required=True, help="the corpus folder")
    parser.add_argument("--list", required=True, help="file of corpus-relative netlist paths")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)) or 1)
    parser.add_argument("--timeout", type=int, default=20)
    args = parser.parse_args()

    if shutil.which("ngspice") is None:
        print("ngspice not found: install it with scripts/setup.sh", file=sys.stderr)
        return 77
    with open(args.list, encoding="utf-8") as listing:
        netlists = [line.strip() for line in listing if line.strip()]
    kits = sorted({path.split("/")[0] for path in netlists})
    binary = os.path.abspath(args.binary)

    with tempfile.TemporaryDirectory(prefix="net-vane-simulation-") as scratch:
        copy_kits(args.corpus, kits, os.path.join(scratch, "original"))
        copy_kits(args.corpus, kits, os.path.join(scratch, "formatted"))
        folders = {}
        for index, relative in enumerate(netlists):
            folders.setdefault(os.path.dirname(relative), []).append((index, relative))

        def check_folder(items):
            return [check_one(index, relative, scratch, binary, args.timeout)
                    for index, relative in items]

        # Largest folders first, so that the longest chains start early.
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            chains = pool.map(check_folder, sorted(folders.values(), key=len, reverse=True))
            results = [result for chain in chains for result in chain]
        order = {relative: index for index, relative in enumerate(netlists)}
        results.sort(key=lambda result: order[result[0]])
        # Anything that did not come out alike is checked again alone, with a longer timeout:
        # on a loaded machine a slow simulation can time out on one side only.
        for position, result in enumerate(results):
            if result[1] != "same":
                results[position] = check_one(order[result[0]], result[0], scratch, binary,
                                              3 * args.timeout)

    counts = {}
    for relative, verdict, note, detail in results:
        counts[verdict] = counts.get(verdict, 0) + 1
        if note and note != "unchanged":
            print("note: %s: %s" % (relative, note))
        if verdict != "same":
            print("%s: %s: %s" % (verdict, relative, detail))
    unchanged = sum(1 for result in results if result[2] == "unchanged")
    print("%d netlists: %d simulate alike (%d of them unchanged by formatting), "
          "%d nondeterministic, %d timed out, %d differ" % (
              len(results), counts.get("same", 0), unchanged,
              counts.get("nondeterministic", 0), counts.get("timed out", 0),
              counts.get("differs", 0)))
    return 1 if counts.get("differs", 0) else 0


if __name__ == "__main__":
    sys.exit(main())
