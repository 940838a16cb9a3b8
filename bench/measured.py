"""Runs a command as a measured process: its wall time, CPU time and peak resident memory.

The peak is the command's own maximum resident set, as GNU time reports it for its child. The
figure that wait4 gives for a child of this interpreter would not do: a process's maximum
resident set keeps the high-water mark of the memory it had before its exec, and a child shares
all of its parent's memory from the fork until then, so a small command would show the size of
this interpreter (a few hundred megabytes when it holds big inputs). GNU time itself is a
process of a megabyte or two.
"""

import os
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"


class Run:
    def __init__(self, wall, cpu, peak, output=""):
        self.wall, self.cpu, self.peak, self.output = wall, cpu, peak, output


def run(command, env=None, capture=False):
    """Runs `command`; its exit status and its Run (peak in bytes, output when captured).

    The status is GNU time's: the command's own, 128 + the signal that ended it, or 126/127 when
    it could not be run (the reason then goes to standard error). The CPU time includes GNU
    time's own, about a millisecond."""
    if not os.access(GNU_TIME, os.X_OK):
        raise SystemExit("%s is missing: scripts/setup.sh installs it (Debian package time)" % GNU_TIME)
    out = subprocess.PIPE if capture else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile(mode="r", prefix="net-vane-peak-") as report:
        started = time.perf_counter()
        process = subprocess.Popen([GNU_TIME, "--format=%M", "--output=" + report.name, "--"] + list(command),
                                   stdout=out, stderr=subprocess.STDOUT if capture else None, env=env)
        output = process.stdout.read().decode(errors="replace") if capture else ""
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - started
        # GNU time may put a line about the command's status before the figure.
        words = report.read().split()
    process.returncode = os.waitstatus_to_exitcode(status)
    if not words or not words[-1].isdigit():
        raise SystemExit("GNU time gave no peak for %s (status %d)" % (" ".join(command), process.returncode))
    return process.returncode, Run(wall, usage.ru_utime + usage.ru_stime, int(words[-1]) * 1024, output)


def best_of(command, runs, env=None, capture=False, allowed=(0,)):
    """The run of the least wall time, with the largest peak of all; exits when a status is not allowed."""
    best = None
    for _ in range(runs):
        status, result = run(command, env, capture)
        if status not in allowed:
            sys.exit("failed (status %d): %s\n%s" % (status, " ".join(command), result.output[-2000:]))
        if best is None or result.wall < best.wall:
            best = Run(result.wall, result.cpu, max(result.peak, best.peak if best else 0), result.output)
    return best
