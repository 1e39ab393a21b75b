#!/usr/bin/env python3
"""A scripted HTTPS REST server for tests, on 127.0.0.1 with a free port.

The first output line is "port=P". The answers come from the script file (JSON), read
again for every request:
  {"routes": [{"method": "POST", "path": "/ws/services/gerar",
               "status": 200, "headers": {"Content-Type": "application/json"},
               "body": "...", "charset": "utf-8"}]}
The body is sent in the route's charset (utf-8 when none is given). A route with
"endless_headers": true answers a status line followed by header lines without end.
The first route whose method (or "*") matches and whose path matches answers: a route
path holding '?' is compared with the whole request path, else with the path without
its query. Without a matching route the answer is 404 with an empty body.

Every request is appended to the log file as one JSON line:
  {"method": ..., "path": ..., "headers": [[name, value], ...], "body": ...,
   "connection": N}
before it is answered; N numbers the TLS connections the server accepted (from 1), so
requests with the same N came over one connection. The server ends when its standard input closes.
"""
import argparse
import http.server
import json
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.settimeout(10)
        self.request.do_handshake()
        with self.server.lock:
            self.server.connections += 1
            self.connection_number = self.server.connections
        super().setup()

    def log_message(self, *args):
        pass

    def _answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
            "connection": self.connection_number,
        }
        with self.server.lock:
            with open(self.server.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
            try:
                with open(self.server.script, encoding="utf-8") as f:
                    routes = json.load(f).get("routes", [])
            except (OSError, ValueError):
                routes = []
        path_only = self.path.partition("?")[0]
        route = None
        for r in routes:
            if r.get("method", "*") not in ("*", self.command):
                continue
            want = r.get("path", "")
            if want == (self.path if "?" in want else path_only):
                route = r
                break
        if route is not None and route.get("endless_headers"):
            # A hostile server: header lines without end, until the client hangs up.
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                i = 0
                while True:
                    self.wfile.write(b"X-Line-%d: %s\r\n" % (i, b"a" * 100))
                    i += 1
            except (OSError, ValueError):
                self.close_connection = True
                return
        status, headers, out = 404, {}, b""
        if route is not None:
            status = int(route.get("status", 200))
            headers = route.get("headers", {})
            out = route.get("body", "").encode(route.get("charset", "utf-8"))
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(out)))
        self.end_headers()
        self.wfile.write(out)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = _answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--script", required=True)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.script, server.log, server.lock = args.script, args.log, threading.Lock()
    server.connections = 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port=%d" % server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
