#!/usr/bin/env python3
"""HTTPS servers and a CONNECT proxy for the transport tests, in one process.

Each listens on 127.0.0.1 with a free port; the first output line names them with
their ports ("main=P required=P ..."):
  main        server certificate for 127.0.0.1/localhost, asks for a client certificate
  required    the same, but a client certificate is required
  wrongname   certificate issued by the test CA for another name
  selfsigned  certificate not issued by the test CA
  plain       plain HTTP
  proxy       CONNECT proxy demanding --proxy-auth

Server paths (any method):
  /echo...              200; the body echoes what was received (see below)
  /status/N             status N with the echo as body
  /redirect?code=C&to=L status C, "Location: L", the echo as body
  /loop/N[?ms=T]        302 to the relative name N+1 (endless chain of redirections),
                        each after T ms when given
  /slow?ms=T            waits T ms, then answers like /echo
  /trickle?ms=T         200 declaring a 1 MB body, then one byte every T ms, without end
  /endless              200 without a length (chunked), 64 KiB chunks without end
  /big?bytes=N          200 declaring an N-byte body, then sends it
  /drop                 reads the request, counts it and closes the connection unanswered
  /drops                200, the body the number of /drop requests received so far
  /last                 200 like /echo, and the connection is retired: the next request on
                        it is read and dropped unanswered (not counted), as a server ends
                        an idle kept connection just as a request comes
Echo body: "CLIENT-CERT: <common name or ->" CRLF "REQUEST: <request line>" CRLF
"CONNECTION: <the client's port>" CRLF, the received header lines each followed by
CRLF, CRLF, then the received body bytes.

The proxy accepts CONNECT host:port, checks "Proxy-Authorization" against --proxy-auth
(407 otherwise, keeping the connection for the next try), then tunnels the bytes.
"""
import argparse
import base64
import http.server
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


DROPS = [0]
DROPS_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    retired = False  # the connection answered /last

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(10)
            self.request.do_handshake()
        super().setup()

    def log_message(self, *args):
        pass

    def _client_cn(self):
        if not isinstance(self.connection, ssl.SSLSocket):
            return "-"
        cert = self.connection.getpeercert()
        if not cert:
            return "-"
        for rdn in cert.get("subject", ()):
            for key, value in rdn:
                if key == "commonName":
                    return value
        return "?"

    def _answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        echo = ("CLIENT-CERT: %s\r\nREQUEST: %s\r\nCONNECTION: %d\r\n"
                % (self._client_cn(), self.requestline, self.client_address[1])).encode("latin-1")
        for name, value in self.headers.items():
            echo += ("%s: %s\r\n" % (name, value)).encode("latin-1")
        echo += b"\r\n" + body

        if self.retired:
            self.close_connection = True
            return
        path, _, query = self.path.partition("?")
        params = urllib.parse.parse_qs(query)
        if path == "/last":
            self.retired = True
        if path == "/drop":
            with DROPS_LOCK:
                DROPS[0] += 1
            self.close_connection = True
            return
        if path == "/drops":
            with DROPS_LOCK:
                echo = str(DROPS[0]).encode()
        if path in ("/trickle", "/endless", "/big"):
            return self._stream(path, params)
        status, extra = 200, []
        if path.startswith("/status/"):
            status = int(path[len("/status/"):])
        elif path == "/redirect":
            status = int(params.get("code", ["302"])[0])
            extra.append(("Location", params.get("to", [""])[0]))
        elif path.startswith("/loop/"):
            status = 302
            extra.append(("Location", str(int(path[len("/loop/"):]) + 1) + ("?" + query if query else "")))
            time.sleep(int(params.get("ms", ["0"])[0]) / 1000.0)
        elif path == "/slow":
            time.sleep(int(params.get("ms", ["1000"])[0]) / 1000.0)

        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(echo)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(echo)

    def _stream(self, path, params):
        """Answers that never end, end slowly or are large; stops when the client leaves."""
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if path == "/trickle":
            self.send_header("Content-Length", "1000000")
        elif path == "/big":
            size = int(params.get("bytes", ["0"])[0])
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if self.command == "HEAD":
            return
        try:
            if path == "/trickle":
                pause = int(params.get("ms", ["1000"])[0]) / 1000.0
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(pause)
            block = b"y" * 65536
            if path == "/big":
                left = size
                while left > 0:
                    self.wfile.write(block[:min(left, len(block))])
                    left -= len(block)
                return
            chunk = b"%x\r\n" % len(block) + block + b"\r\n"
            while True:
                self.wfile.write(chunk)
        except (OSError, ValueError):
            pass  # the client gave up, as the tests expect

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = _answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # failed handshakes are part of the tests


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        data = b""
        while True:
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                data += chunk
            head, data = data.split(b"\r\n\r\n", 1)
            lines = head.decode("latin-1").split("\r\n")
            method, target, _ = lines[0].split(" ", 2)
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            if method != "CONNECT":
                conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            expected = "Basic " + base64.b64encode(self.server.auth.encode()).decode()
            if headers.get("proxy-authorization") == expected:
                break
            conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                         b"Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n")
        host, _, port = target.rpartition(":")
        upstream = socket.create_connection((host, int(port)))
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        if data:
            upstream.sendall(data)
        socks = [conn, upstream]
        while True:
            ready, _, _ = select.select(socks, [], [], 10)
            if not ready:
                break
            for s in ready:
                chunk = s.recv(65536)
                if not chunk:
                    upstream.close()
                    return
                (upstream if s is conn else conn).sendall(chunk)


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def https_server(cert, key, client_ca=None, require=False):
    server = Server(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    if client_ca:
        ctx.load_verify_locations(client_ca)
        ctx.verify_mode = ssl.CERT_REQUIRED if require else ssl.CERT_OPTIONAL
    server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    return server


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pki", required=True, help="folder of the test certificates")
    ap.add_argument("--proxy-auth", required=True, help="user:password the proxy demands")
    args = ap.parse_args()
    pki = lambda name: os.path.join(args.pki, name)

    servers = {
        "main": https_server(pki("server.crt"), pki("server.key"), pki("ca.crt")),
        "required": https_server(pki("server.crt"), pki("server.key"), pki("ca.crt"), require=True),
        "wrongname": https_server(pki("wrongname.crt"), pki("wrongname.key")),
        "selfsigned": https_server(pki("selfsigned.crt"), pki("selfsigned.key")),
        "plain": Server(("127.0.0.1", 0), Handler),
        "proxy": ProxyServer(("127.0.0.1", 0), ProxyHandler),
    }
    servers["proxy"].auth = args.proxy_auth
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(" ".join("%s=%d" % (name, srv.server_address[1]) for name, srv in servers.items()), flush=True)
    # Ends when the test program closes our standard input (or kills us).
    sys.stdin.read()


if __name__ == "__main__":
    main()
