#!/usr/bin/env python3
"""Whole-server figures through the real binary over pipes, one scenario per server process.

Each scenario prints one line "SCENARIO key=value ..." with its times in seconds and the server's
peak resident memory in bytes (wait4 of the process, or VmHWM while it runs). A time runs from
the moment the message is written (already encoded) to the moment the awaited answer has arrived
whole (before the client decodes it): what the server takes, not the client's JSON.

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

usage: server_bench.py --binary PATH SCENARIO [options]
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latency_bench import Session, is_publication  # noqa: E402


class Server(Session):
    def __init__(self, binary, options=None):
        super().__init__(binary)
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

    def high_water(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def finish(self):
        """Ends the session; the server's peak resident memory."""
        self.request("shutdown")
        self.notify("exit", None)
        self.proc.stdin.close()
        _, _, usage = os.wait4(self.proc.pid, 0)
        return usage.ru_maxrss * 1024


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
    args = parser.parse_args()
    {"document-symbol": document_symbol, "open-edit": open_edit, "repeated-lines": repeated_lines,
     "replace-all": replace_all, "configuration": configuration, "shared-library": shared_library,
     "includes": includes}[args.scenario](args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
