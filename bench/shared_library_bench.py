#!/usr/bin/env python3
"""Resident memory of the server as 8 documents that include one large library are opened.

Each open is timed to its diagnostics; the growth of the resident set after each shows
whether the library is held once.

Usage: shared_library_bench.py BINARY LIBRARY   (LIBRARY e.g. the output of gen-netlist 8)
"""
import json, os, subprocess, sys, time, select

binary, library = sys.argv[1], os.path.abspath(sys.argv[2])
proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
buf = b""
def send(m):
    body = json.dumps(m).encode()
    proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body); proc.stdin.flush()
def receive():
    global buf
    while True:
        end = buf.find(b"\r\n\r\n")
        if end >= 0:
            n = int(buf[:end].split(b":")[1])
            if len(buf) >= end + 4 + n:
                body = buf[end + 4:end + 4 + n]; buf = buf[end + 4 + n:]
                return json.loads(body)
        select.select([proc.stdout], [], [], 120)
        buf += os.read(proc.stdout.fileno(), 1 << 20)
def rss():
    for line in open(f"/proc/{proc.pid}/status"):
        if line.startswith("VmRSS"): return int(line.split()[1]) / 1024
send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"processId": None, "rootUri": None, "capabilities": {}}})
receive()
send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
print(f"start {rss():.1f} MB")
previous = rss()
for i in range(8):
    uri = f"file:///tmp/i14c/cell{i}.sp"
    text = f"* cell {i}\n.include '{library}'\nX1 a b c{i} sub{i}\n"
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": uri, "languageId": "spice", "version": 1, "text": text}}})
    t = time.monotonic()
    while True:
        m = receive()
        if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri: break
    elapsed = time.monotonic() - t
    time.sleep(0.3)
    now = rss()
    print(f"document {i + 1}: {now:.1f} MB (+{now - previous:.1f} MB), open->diagnostics {elapsed:.2f} s")
    previous = now
send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
while receive().get("id") != 2:
    pass
send({"jsonrpc": "2.0", "method": "exit"})
proc.stdin.close()
proc.wait()
