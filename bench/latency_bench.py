#!/usr/bin/env python3
"""Latency of the language server on a large netlist, driven over pipes like an editor.

Measures, against the real binary:
  * open:  "textDocument/didOpen" of the netlist -> its "textDocument/publishDiagnostics";
  * edit:  a one-character "textDocument/didChange" -> the next publication (this includes
           the debounce delay of 150 ms);
  * ping:  answer time of an unknown request ("x/ping", answered -32601 at once) sent while a
           debounced analysis of the large netlist runs on a worker: the serving loop must stay
           responsive.

Usage: latency_bench.py [--binary PATH] [--size-mb N] [--rounds N] [--netlist FILE]
"""

import argparse
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Session:
    def __init__(self, binary):
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.buffer = bytearray()  # received and not yet part of a body
        self.body = None  # the body being read, once its header has been
        self.filled = 0
        self.arrived = 0.0  # when the last message received was complete, before it was decoded
        self.next_id = 1

    @staticmethod
    def frame(message):
        """The message as sent: encoding a big one takes the client long, so timings start after it."""
        body = json.dumps(message).encode()
        return b"Content-Length: %d\r\n\r\n" % len(body) + body

    def send_frame(self, frame):
        self.proc.stdin.write(frame)
        self.proc.stdin.flush()

    def send(self, message):
        self.send_frame(self.frame(message))

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params=None):
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            message["params"] = params
        self.next_id += 1
        self.send(message)
        return message["id"]

    def receive(self, timeout=120.0):
        # The header is looked for once and the body then read straight into a buffer of its
        # length: a reply of a hundred megabytes arrives in many pipe-sized chunks, and gathering
        # them by concatenation and rescanning would cost the client more than the server.
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            if self.body is None:
                end = self.buffer.find(b"\r\n\r\n")
                if end >= 0:
                    length = int(bytes(self.buffer[:end]).split(b":")[1])
                    self.body = bytearray(length)
                    self.filled = min(length, len(self.buffer) - end - 4)
                    self.body[:self.filled] = self.buffer[end + 4:end + 4 + self.filled]
                    del self.buffer[:end + 4 + self.filled]
            if self.body is not None and self.filled == len(self.body):
                self.arrived = time.monotonic()
                body, self.body = self.body, None
                return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from the server")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            if self.body is not None:
                got = os.readv(fd, [memoryview(self.body)[self.filled:]])
                self.filled += got
            else:
                chunk = os.read(fd, 1 << 16)
                got = len(chunk)
                self.buffer += chunk
            if got == 0:
                raise EOFError("the server closed its output")

    def wait_for(self, predicate, timeout=120.0):
        while True:
            message = self.receive(timeout)
            if predicate(message):
                return message

    def close(self):
        self.request("shutdown")
        self.notify("exit", None)
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def is_publication(message, version=None):
    if message.get("method") != "textDocument/publishDiagnostics":
        return False
    return version is None or message["params"].get("version") == version


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "default", "net-vane", "net-vane"))
    parser.add_argument("--size-mb", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--netlist", help="use this file instead of generating one")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        path = args.netlist
        if path is None:
            path = os.path.join(work, "big.sp")
            generator = os.path.join(ROOT, "..", "shared", "tools", "gen-netlist")
            with open(path, "wb") as out:
                subprocess.run([generator, str(args.size_mb)], stdout=out, check=True)
        with open(path, encoding="utf-8") as source:
            text = source.read()
        uri = "file://" + os.path.abspath(path)

        session = Session(args.binary)
        session.request("initialize", {"initializationOptions": {}})
        session.wait_for(lambda m: m.get("id") == 1)
        session.notify("initialized", {})

        opens, edits, pings = [], [], []
        version = 0
        for _ in range(args.rounds):
            version += 1
            opening = Session.frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
                "textDocument": {"uri": uri, "languageId": "spice", "version": version, "text": text}}})
            started = time.monotonic()
            session.send_frame(opening)
            published = session.wait_for(lambda m, v=version: is_publication(m, v))
            opens.append(time.monotonic() - started)
            diagnostics = len(published["params"]["diagnostics"])

            version += 1
            started = time.monotonic()
            session.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {"start": {"line": 0, "character": 0},
                                              "end": {"line": 0, "character": 1}}, "text": "*"}]})
            # Into the analysis of the debounced task: the loop must still answer at once.
            time.sleep(0.2)
            ping_started = time.monotonic()
            ping = session.request("x/ping", {})
            # A fast analysis may publish before the answer comes: keep that publication.
            early = []
            answer = session.wait_for(
                lambda m, i=ping, v=version: m.get("id") == i or (is_publication(m, v) and early.append(m)))
            pings.append(time.monotonic() - ping_started)
            assert answer["error"]["code"] == -32601, answer
            if not early:
                session.wait_for(lambda m, v=version: is_publication(m, v))
            edits.append(time.monotonic() - started)
        session.close()

    def show(name, values):
        values_ms = [v * 1000 for v in values]
        print(f"{name:<42} median {statistics.median(values_ms):9.1f} ms   "
              f"min {min(values_ms):9.1f} ms   max {max(values_ms):9.1f} ms")

    print(f"netlist: {len(text.encode())} bytes, {diagnostics} diagnostics, {args.rounds} rounds")
    show("didOpen -> publishDiagnostics", opens)
    show("one-character didChange -> publication", edits)
    show("x/ping answered during a debounced analysis", pings)


if __name__ == "__main__":
    sys.exit(main())
