#!/usr/bin/env python3
"""Whole-server figures through the real binary over pipes, one scenario per server process.

Each scenario prints one line "SCENARIO key=value ..." with its times in seconds and the server's
peak resident memory in bytes: its own high-water mark (VmHWM), read while it runs. A time runs
from the moment the message is written (already encoded) to the moment the awaited answer has
arrived whole (before the client decodes it): what the server takes, not the client's JSON.

  document-symbol  --netlist F    didOpen, then one documentSymbol request: its round trip
  open-edit        --netlist F    didOpen and three one-character didChanges, each to its
                                  publication: the peak memory of the whole session
  repeated-lines   --megabytes M  one element line repeated (each one a duplicate): didOpen
                                  until the diagnostics are published
  replace-all      --edits N      one didChange holding N edits in descending order on about
                                  16 bytes per edit (an editor's "replace all"): until the
                                  serving loop answers the next request
  configuration    --documents N  N open documents of 50 KB each, then a configuration change:
                                  until every document's diagnostics are published
  shared-library   --documents N --library F
                                  N documents that include one library: the peak memory with
                                  one open and with all N open
  includes         --count N      a root with N included files and N references to unknown
                                  models: didOpen until the diagnostics are published
  memory-return    --documents N --megabytes M --rounds R [--work-dir DIR]
                                  N distinct netlists of M MB (gen-netlist --seed 1..N), each
                                  opened and changed once (to its publication), then all closed
                                  at once, R rounds on one server: per round the peak resident
                                  memory with all N open and the resident memory 1 s after the
                                  closes; and the longest hover round trip on a small open
                                  document, hovers sent one after another for that second after
                                  the closes (while freed memory is given back) and for a second
                                  with nothing pending before them

usage: server_bench.py --binary PATH SCENARIO [options]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "tools", "gen-netlist"))
sys.path.insert(0, HERE)
from latency_bench import Session, is_publication  # noqa: E402


class Server(Session):
    def __init__(self, binary, options=None):
        super().__init__(binary)
        self.highest_seen = 0  # of every reading of the high-water mark, which may be started again
        self.request("initialize", {"initializationOptions": options or {}})
        self.wait_for(lambda m: m.get("id") == 1)
        self.notify("initialized", {})

    @staticmethod
    def open_frame(uri, text, version=1):
        return Session.frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
            "textDocument": {"uri": uri, "languageId": "spice", "version": version, "text": text}}})

    def open(self, uri, text, version=1):
        self.send_frame(self.open_frame(uri, text, version))

    def publication(self, uri, version=None):
        return self.wait_for(lambda m: is_publication(m, version) and m["params"]["uri"] == uri)

    def sync(self):
        """Answered only after every message sent before it has been handled."""
        ident = self.request("x/sync", {})
        self.wait_for(lambda m: m.get("id") == ident)

    def status_bytes(self, field):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
        return 0

    def high_water(self):
        """The server's own high-water mark (VmHWM); the highest reading is kept for finish()."""
        value = self.status_bytes("VmHWM")
        self.highest_seen = max(self.highest_seen, value)
        return value

    def reset_high_water(self):
        """Starts VmHWM again from the present resident size; false where the kernel refuses."""
        self.high_water()
        try:
            with open("/proc/%d/clear_refs" % self.proc.pid, "w") as refs:
                refs.write("5")
            return True
        except OSError:
            return False

    def finish(self):
        """Ends the session; the server's peak resident memory over the whole session.

        Read from the server before it exits: the figure that wait4 gives afterwards would hold
        this client's own memory, which the server shared from its fork until its exec."""
        ident = self.request("shutdown")
        self.wait_for(lambda m: m.get("id") == ident)
        self.high_water()
        peak = self.highest_seen
        self.notify("exit", None)
        self.proc.stdin.close()
        self.proc.stdout.read()  # whatever comes after the answer, so that the server never blocks
        self.proc.wait(timeout=60)
        return peak


def report(name, **figures):
    print(name + " " + " ".join("%s=%s" % (key, value) for key, value in figures.items()), flush=True)


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def uri_of(path):
    return "file://" + os.path.abspath(path)


def one_char_change(uri, version):
    return {"textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": {"line": 0, "character": 0},
                                          "end": {"line": 0, "character": 1}}, "text": "*"}]}


def document_symbol(args):
    text = read(args.netlist)
    server = Server(args.binary)
    uri = uri_of(args.netlist)
    server.open(uri, text)
    server.publication(uri)
    started = time.monotonic()
    ident = server.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
    answer = server.wait_for(lambda m: m.get("id") == ident)
    elapsed = server.arrived - started
    report("document-symbol", seconds="%.3f" % elapsed, symbols=len(answer["result"]),
           bytes=len(text.encode()), peak=server.finish())


def open_edit(args):
    text = read(args.netlist)
    server = Server(args.binary)
    uri = uri_of(args.netlist)
    server.open(uri, text)
    server.publication(uri, 1)
    for version in (2, 3, 4):
        server.notify("textDocument/didChange", one_char_change(uri, version))
        server.publication(uri, version)
    report("open-edit", bytes=len(text.encode()), peak=server.finish())


def repeated_lines(args):
    line = "R1 a b 1\n"
    text = line * int(args.megabytes * 1024 * 1024 / len(line))
    server = Server(args.binary)
    uri = "untitled:repeated"
    opening = Server.open_frame(uri, text)
    started = time.monotonic()
    server.send_frame(opening)
    published = server.publication(uri)
    elapsed = server.arrived - started
    report("repeated-lines", seconds="%.3f" % elapsed, diagnostics=len(published["params"]["diagnostics"]),
           last=repr(published["params"]["diagnostics"][-1]["message"]), bytes=len(text), peak=server.finish())


def replace_all(args):
    lines = ["R%d a b 1k\n" % i for i in range(args.edits)]
    text = "".join(lines)
    # Every " a " becomes " n ", from the last line up, as an editor sends a "replace all".
    edits = [{"range": {"start": {"line": i, "character": len("R%d" % i) + 1},
                        "end": {"line": i, "character": len("R%d" % i) + 2}}, "text": "n"}
             for i in reversed(range(args.edits))]
    server = Server(args.binary)
    uri = "untitled:replace-all"
    server.open(uri, text)
    server.publication(uri)
    change = Server.frame({"jsonrpc": "2.0", "method": "textDocument/didChange",
                           "params": {"textDocument": {"uri": uri, "version": 2}, "contentChanges": edits}})
    started = time.monotonic()
    server.send_frame(change)
    server.sync()
    elapsed = server.arrived - started
    report("replace-all", seconds="%.3f" % elapsed, edits=args.edits, bytes=len(text), peak=server.finish())


def configuration(args):
    per_document = 50 * 1024
    lines = []
    size = 0
    while size < per_document:
        lines.append("R%d n%d n%d 1k\n" % (len(lines), len(lines), len(lines) + 1))
        size += len(lines[-1])
    text = ".model nch nmos\n" + "".join(lines)
    with tempfile.TemporaryDirectory() as work:
        uris = [uri_of(os.path.join(work, "cell%d.sp" % i)) for i in range(args.documents)]
        server = Server(args.binary)
        for uri in uris:
            server.open(uri, text)
            server.publication(uri)
        started = time.monotonic()
        server.notify("workspace/didChangeConfiguration", {"settings": {"netVane": {"dialect": "ngspice"}}})
        pending = set(uris)
        while pending:
            message = server.wait_for(lambda m: is_publication(m))
            pending.discard(message["params"]["uri"])
        elapsed = server.arrived - started
        report("configuration", seconds="%.3f" % elapsed, documents=args.documents,
               total_bytes=len(text) * args.documents, peak=server.finish())


def shared_library(args):
    library = os.path.abspath(args.library)
    with tempfile.TemporaryDirectory() as work:
        server = Server(args.binary)
        peaks = []
        for i in range(args.documents):
            uri = uri_of(os.path.join(work, "tb%d.sp" % i))
            server.open(uri, "* testbench %d\n.include '%s'\nX1 a b y vdd vss inv_x1\n" % (i, library))
            server.publication(uri)
            peaks.append(server.high_water())
        per_extra = (peaks[-1] - peaks[0]) / max(1, args.documents - 1)
        report("shared-library", documents=args.documents, library_bytes=os.path.getsize(library),
               first=peaks[0], last=peaks[-1], per_extra="%.0f" % per_extra, peak=server.finish())


def includes(args):
    with tempfile.TemporaryDirectory() as work:
        root_lines = []
        for i in range(args.count):
            name = "inc%d.sp" % i
            with open(os.path.join(work, name), "w") as out:
                out.write("* included %d\nR%d a b 1k\n" % (i, i))
            root_lines.append(".include %s\n" % name)
        for i in range(args.count):
            root_lines.append("M%d d g s b unknown%d\n" % (i, i))
        root = os.path.join(work, "top.sp")
        uri = uri_of(root)
        server = Server(args.binary)
        opening = Server.open_frame(uri, "".join(root_lines))
        started = time.monotonic()
        server.send_frame(opening)
        published = server.publication(uri)
        elapsed = server.arrived - started
        report("includes", seconds="%.3f" % elapsed, count=args.count,
               diagnostics=len(published["params"]["diagnostics"]), peak=server.finish())


def generated_netlists(work, count, megabytes):
    """Netlists of gen-netlist with seeds 1..count, made once and kept in `work`."""
    def make(seed):
        path = os.path.join(work, "gen-%g-seed-%d.sp" % (megabytes, seed))
        if not os.path.exists(path):
            with open(path + ".part", "wb") as out:
                subprocess.run([sys.executable, GENERATOR, str(megabytes), "--seed", str(seed)], stdout=out,
                               check=True)
            os.replace(path + ".part", path)
        return path
    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(make, range(1, count + 1)))


def hover_loop(server, uri, position, until):
    """Hover requests one after another until the time `until`: the longest round trip and how many."""
    longest, count = 0.0, 0
    params = {"textDocument": {"uri": uri}, "position": position}
    while time.monotonic() < until:
        frame = Server.frame({"jsonrpc": "2.0", "id": server.next_id, "method": "textDocument/hover",
                              "params": params})
        ident = server.next_id
        server.next_id += 1
        started = time.monotonic()
        server.send_frame(frame)
        answer = server.wait_for(lambda m: m.get("id") == ident)
        assert answer.get("result"), answer
        longest = max(longest, server.arrived - started)
        count += 1
    return longest, count


def memory_return(args):
    with tempfile.TemporaryDirectory() as scratch:
        work = args.work_dir or scratch
        os.makedirs(work, exist_ok=True)
        paths = generated_netlists(work, args.documents, args.megabytes)
        texts = [read(path) for path in paths]
        uris = [uri_of(path) for path in paths]
        server = Server(args.binary)
        # A small document that stays open, for the hovers: on the model name of the element.
        probe = "untitled:hover-probe"
        server.open(probe, ".model nch nmos level=54\nM1 d g s b nch w=1u l=0.15u\n")
        server.publication(probe)
        position = {"line": 1, "character": 12}
        figures = {}
        quiet_longest, quiet_count, busy_longest, busy_count = 0.0, 0, 0.0, 0
        for round_number in range(1, args.rounds + 1):
            exact_peak = server.reset_high_water()
            for uri, text in zip(uris, texts):
                server.open(uri, text, 1)
                server.publication(uri, 1)
            for uri in uris:
                server.notify("textDocument/didChange", one_char_change(uri, 2))
                server.publication(uri, 2)
            figures["peak%d" % round_number] = server.high_water()
            # Nothing pending: what freeing the changes' memory asked for has run by now.
            time.sleep(1.5)
            longest, count = hover_loop(server, probe, position, time.monotonic() + 1.0)
            quiet_longest, quiet_count = max(quiet_longest, longest), quiet_count + count
            closes = b"".join(Server.frame({"jsonrpc": "2.0", "method": "textDocument/didClose",
                                            "params": {"textDocument": {"uri": uri}}}) for uri in uris)
            server.send_frame(closes)
            closed_at = time.monotonic()
            # The hovers start once every close has been handled (each one publishes an empty
            # list), so that they wait for nothing but what follows the closes.
            left = set(uris)
            while left:
                left.discard(server.wait_for(lambda m: is_publication(m) and "version" not in m["params"])
                             ["params"]["uri"])
            longest, count = hover_loop(server, probe, position, closed_at + 1.0)
            busy_longest, busy_count = max(busy_longest, longest), busy_count + count
            time.sleep(max(0.0, closed_at + 1.0 - time.monotonic()))
            figures["after%d" % round_number] = server.status_bytes("VmRSS")
            # Where VmHWM cannot be started again, a round's peak is the process's so far.
            figures["peak%d_of_round" % round_number] = "yes" if exact_peak else "no"
        server.sync()
        report("memory-return", documents=args.documents, megabytes=args.megabytes, rounds=args.rounds,
               bytes=sum(len(text.encode()) for text in texts), **figures,
               hover_after_close_ms="%.1f" % (busy_longest * 1000), hovers_after_close=busy_count,
               hover_quiet_ms="%.1f" % (quiet_longest * 1000), hovers_quiet=quiet_count, peak=server.finish())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    sub = parser.add_subparsers(dest="scenario", required=True)
    for name in ("document-symbol", "open-edit"):
        sub.add_parser(name).add_argument("--netlist", required=True)
    sub.add_parser("repeated-lines").add_argument("--megabytes", type=float, default=11.4)
    sub.add_parser("replace-all").add_argument("--edits", type=int, default=30000)
    sub.add_parser("configuration").add_argument("--documents", type=int, default=400)
    shared = sub.add_parser("shared-library")
    shared.add_argument("--documents", type=int, default=8)
    shared.add_argument("--library", required=True)
    sub.add_parser("includes").add_argument("--count", type=int, default=8000)
    returned = sub.add_parser("memory-return")
    returned.add_argument("--documents", type=int, default=40)
    returned.add_argument("--megabytes", type=float, default=2)
    returned.add_argument("--rounds", type=int, default=2)
    returned.add_argument("--work-dir", help="keep the generated netlists here (default: a temporary folder)")
    args = parser.parse_args()
    {"document-symbol": document_symbol, "open-edit": open_edit, "repeated-lines": repeated_lines,
     "replace-all": replace_all, "configuration": configuration, "shared-library": shared_library,
     "includes": includes, "memory-return": memory_return}[args.scenario](args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
