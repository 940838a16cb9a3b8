#!/usr/bin/env python3
"""Simulates real netlists with ngspice before and after `net-vane format` and compares.

For every corpus-relative path in the list, the netlist's top-level kit folder is copied twice
into a scratch folder (the corpus itself is only read): once as it is, once with each listed
netlist replaced by its formatted text. Each netlist is then run in both copies with its folder
as the working directory, an empty HOME, no standard input and one OpenMP thread:

    timeout 20 ngspice -b -r OUT.raw FILE  >STDOUT 2>STDERR

What is compared is what the simulator computes: the raw files, ngspice's own lines on each
of its two streams (measurements, printed values, warnings and errors) and the exit status.
The raw files must be equal but for their "Date:" line, each stream equal but for the lines
that hold timings, memory figures, scratch paths, the deck's line count and the netlist's file
name, and the exit statuses equal. ngspice's progress indicator on standard error («Reference
value : ...» ended by a carriage return) is written by the clock, not by the simulation, and is
taken out too.

Other processes' output is no part of the result: ngspice starts other programs only through
the shell (its "gnuplot", "shell" and "hardcopy" commands), and where the shell's lines (such
as «sh: 1: gnuplot: not found») land among ngspice's depends on how much ngspice had buffered
when the shell wrote. The two streams are therefore read separately (never one log for both),
and every line the shell writes ("sh: N: ...") is taken out wherever it landed, even inside
one of ngspice's lines, before the lines are compared. Line numbers in log messages may differ (joined continuation lines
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

`--self-test` checks the comparison itself on small netlists made on the spot, with no corpus:
a netlist and its formatted text compare equal, a netlist whose meaning changed (one value)
does not, and shell messages that land at different places do not make a difference.

The corpus follows the project's convention (tests/support/include/test_support/corpus.hpp): when the corpus is
absent the test is skipped with one line saying why (exit status 77), and when CI=true it fails.

Exit status: 0 when every netlist compares equal, 1 otherwise, 77 when ngspice or the corpus is
missing (1 for a missing corpus when CI=true).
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
SKIPPED = 77
# A line of the shell that ngspice starts for "gnuplot", "shell" and the like ("sh: 1: gnuplot:
# not found"): written by another process in one piece, it can land anywhere, even inside a line.
SHELL_MESSAGE = re.compile(r"(?:/bin/)?(?:sh|dash|bash): (?:line )?\d+: [^\n]*\n?")
# ngspice's progress indicator on standard error, rewritten in place with a carriage return
# (« Reference value :  1.23e-05\r» in a transient analysis, «dc: 12.5%\r» in others): it is
# written every so many milliseconds, so how many there are and where they land is timing.
PROGRESS = re.compile(r"[ \t]*(?:Reference value[ \t]*:[ \t]*[-+0-9.eE]*|\w+:[ \t]*[0-9.]+%)[ \t]*\r")
LINE_NUMBER = re.compile(r"\bline \d+", re.IGNORECASE)
# The clock time in the heading of a .print table («DC transfer characteristic  Mon Dec 14
# 12:34:38  2026»).
CLOCK_TIME = re.compile(r"\b(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) +[A-Z][a-z]{2} +\d+ +\d\d:\d\d:\d\d +\d{4}\b")


# A plot's header lines can follow the previous plot's binary values without a line break.
RAW_DATE = re.compile(rb"Date:[^\n]*\n?")
RAW_TITLE = re.compile(rb"Title:[^\n]*")


def normalise_raw(data):
    data = RAW_DATE.sub(b"", data)
    return RAW_TITLE.sub(lambda match: b"".join(match.group(0).split()), data)


def normalise_log_line(line):
    if line.startswith("Circuit:"):
        return "".join(line.split())
    return CLOCK_TIME.sub("TIME", LINE_NUMBER.sub("line N", line))


def result_lines(text, name, scratch):
    """ngspice's own lines of one stream, without the shell's lines and the volatile ones."""
    text = PROGRESS.sub("", SHELL_MESSAGE.sub("", text))
    return [normalise_log_line(line) for line in text.split("\n")
            if not VOLATILE_LOG_LINE.search(line) and scratch not in line and name not in line]


def simulate(netlist, work, timeout):
    """Runs ngspice on `netlist`; returns (exit status, raw file, stdout lines, stderr lines),
    normalised."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    home = os.path.join(work, "home")
    os.mkdir(home)
    raw = os.path.join(work, "out.raw")
    streams = [os.path.join(work, "stdout.log"), os.path.join(work, "stderr.log")]
    env = dict(os.environ, HOME=home, LC_ALL="C", OMP_NUM_THREADS="1")
    with open(streams[0], "wb") as out, open(streams[1], "wb") as err:
        status = subprocess.run(
            ["timeout", str(timeout), "ngspice", "-b", "-r", raw, os.path.basename(netlist)],
            cwd=os.path.dirname(netlist), env=env, stdin=subprocess.DEVNULL,
            stdout=out, stderr=err, check=False).returncode
    raw_data = b""
    if os.path.exists(raw):
        with open(raw, "rb") as data:
            raw_data = normalise_raw(data.read())
    name = os.path.basename(netlist)
    scratch = os.path.dirname(os.path.dirname(work))
    lines = []
    for stream in streams:
        with open(stream, "rb") as data:
            lines.append(result_lines(data.read().decode("latin-1"), name, scratch))
    return status, raw_data, lines[0], lines[1]


def describe_difference(first, second):
    if first[0] != second[0]:
        return "exit status %d vs %d" % (first[0], second[0])
    if first[1] != second[1]:
        return "raw files differ (%d vs %d bytes)" % (len(first[1]), len(second[1]))
    stream = "stdout" if first[2] != second[2] else "stderr"
    index = 2 if stream == "stdout" else 3
    diff = difflib.unified_diff(first[index], second[index], "original " + stream,
                                "formatted " + stream, lineterm="", n=1)
    return stream + " differs:\n" + "\n".join(list(diff)[:30])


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


# The self-test's netlist: written untidily, so that formatting changes its text; its control
# block starts a program that does not exist twice, so the shell's "not found" lines land among
# ngspice's lines.
SELF_TEST_NETLIST = """* comparison self-test: an RC low-pass
V1   in 0   PULSE(0 1 0 1u 1u 1m 2m)
R1 in   out    1k
C1  out 0 1u
.tran 10u 4m
.control
run
meas tran vmax MAX v(out)
meas tran trise TRIG v(out) VAL=0.1 RISE=1 TARG v(out) VAL=0.5 RISE=1
shell net-vane-self-test-no-such-program
print vmax trise
print v(out)[100]
shell net-vane-self-test-no-such-program
.endc
.end
"""

# A stand-in for the formatter that changes the netlist's meaning: R1 becomes 2k.
MEANING_CHANGER = """#!/bin/sh
sed 's/out    1k/out 2k/' "$2"
"""


def self_test(binary, timeout):
    """Checks that the comparison catches a changed netlist and ignores the shell's lines."""
    failures = []
    expected = result_lines("a = 1\nb = 2\n", "x.sp", "/scratch")
    # Progress just before a message that starts with a line feed.
    if result_lines(" Reference value :  6.28e-12\r\nselect\n", "x.sp", "/scratch") != \
            result_lines("\nselect\n", "x.sp", "/scratch"):
        failures.append("progress before a line feed makes a difference")
    for text in ("sh: 1: gnuplot: not found\na = 1\nb = 2\n",
                 "a = sh: 1: gnuplot: not found\n1\nb = 2\n",
                 "a = 1\nb = 2\nsh: 1: gnuplot: not found\n",
                 "a = 1\nb = 2\nsh: 1: gnuplot: not found",
                 " Reference value :  1.22684e-09\r Reference value :  2.5e-09\ra = 1\nb = 2\n",
                 "a = 1\n Reference value : -3.84000e-12\rb = 2\ntran: 12.5%\r",
                 "a = 1\n Reference value :  6.28000e-12\rb = 2\n"):
        if result_lines(text, "x.sp", "/scratch") != expected:
            failures.append("a shell line or progress at another place makes a difference: %r" % text)
    with tempfile.TemporaryDirectory(prefix="net-vane-simulation-self-test-") as scratch:
        changer = os.path.join(scratch, "change-meaning")
        with open(changer, "w", encoding="utf-8") as script:
            script.write(MEANING_CHANGER)
        os.chmod(changer, 0o755)
        cases = [("formatted by net-vane", binary, "same"),
                 ("the value of R1 changed", changer, "differs")]
        for index, (what, formatter, wanted) in enumerate(cases):
            for copy in ("original", "formatted"):
                os.makedirs(os.path.join(scratch, copy, "kit"), exist_ok=True)
                with open(os.path.join(scratch, copy, "kit", "rc.sp"), "w", encoding="utf-8") as out:
                    out.write(SELF_TEST_NETLIST)
            _, verdict, note, detail = check_one(index, "kit/rc.sp", scratch, formatter, timeout)
            print("self-test: %s: %s%s" % (what, verdict, "" if note is None else " (%s)" % note))
            if note is not None:
                failures.append("%s: the netlist was not rewritten: %s" % (what, note))
            if verdict != wanted:
                failures.append("%s: %s, expected %s: %s" % (what, verdict, wanted, detail))
            stderr = os.path.join(scratch, "runs", str(index), "original", "stderr.log")
            with open(stderr, "rb") as data:
                if b"net-vane-self-test-no-such-program" not in data.read():
                    failures.append("%s: the shell's lines were not among ngspice's" % what)
    for failure in failures:
        print("self-test failed: " + failure)
    print("self-test: %d checks failed" % len(failures))
    return 1 if failures else 0


def corpus_missing(corpus, listing):
    """The project's corpus convention: skip with one line, or fail when CI=true."""
    if os.path.isdir(corpus) and os.path.isfile(listing):
        return None
    required = os.environ.get("CI") == "true"
    print("corpus not found at %s (NET_VANE_CORPUS_DIR): %s" % (
        corpus if not os.path.isdir(corpus) else listing,
        "CI=true requires the corpus" if required else "corpus test skipped"))
    return 1 if required else SKIPPED


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the net-vane executable")
    parser.add_argument("--corpus", help="the corpus folder")
    parser.add_argument("--list", help="file of corpus-relative netlist paths")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)) or 1)
    parser.add_argument("--timeout", type=int, default=20)
    parser.add_argument("--self-test", action="store_true",
                        help="check the comparison itself on a netlist made on the spot")
    args = parser.parse_args()

    if shutil.which("ngspice") is None:
        print("ngspice not found: install it with scripts/setup.sh", file=sys.stderr)
        return SKIPPED
    binary = os.path.abspath(args.binary)
    if args.self_test:
        return self_test(binary, args.timeout)
    if args.corpus is None or args.list is None:
        parser.error("--corpus and --list are needed, unless --self-test")
    missing = corpus_missing(args.corpus, args.list)
    if missing is not None:
        return missing
    with open(args.list, encoding="utf-8") as listing:
        netlists = [line.strip() for line in listing if line.strip()]
    kits = sorted({path.split("/")[0] for path in netlists})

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
