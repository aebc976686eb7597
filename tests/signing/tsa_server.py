#!/usr/bin/env python3
"""A time-stamping server of the tests' own on 127.0.0.1 (RFC 3161 over HTTP).

usage: tsa_server.py DIR MODE
DIR holds tsa.key, tsa.crt and ts.cnf (made by the test with openssl);
each request is answered by `openssl ts -reply`. MODE is how it answers:
  good     the time-stamp response
  error    HTTP 500
  garbage  HTTP 200 with bytes that are no response
  silent   reads the request and never answers
It prints its port on the first line of standard output and a line
"request" on standard error for every request, and serves until it is
killed.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

folder, mode = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        query = self.rfile.read(length)
        # A line a request on standard error: a test waits for it.
        print("request", flush=True, file=sys.stderr)
        if mode == "silent":
            threading.Event().wait()
        if mode == "error":
            self.send_response(500)
            self.end_headers()
            return
        if mode == "garbage":
            body = b"this is no time-stamp response\n" * 4
        else:
            with tempfile.TemporaryDirectory() as work:
                q = os.path.join(work, "q.tsq")
                r = os.path.join(work, "r.tsr")
                with open(q, "wb") as f:
                    f.write(query)
                subprocess.run(["openssl", "ts", "-reply", "-config", os.path.join(folder, "ts.cnf"),
                                "-queryfile", q, "-inkey", os.path.join(folder, "tsa.key"),
                                "-signer", os.path.join(folder, "tsa.crt"), "-out", r],
                               check=True, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(r, "rb") as f:
                    body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
