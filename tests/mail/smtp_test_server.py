#!/usr/bin/env python3
"""A local SMTP server for the mail tests (aiosmtpd), on 127.0.0.1 with a free port.

The first output line is "port=P". What the server sees is appended to --record as
JSON lines, written before the server answers:
  {"event": "command", "verb": "EHLO", "tls": false}       for EHLO, STARTTLS, AUTH,
                                                           MAIL, RCPT, DATA, QUIT
  {"event": "auth", "login": "...", "ok": true}
  {"event": "message", "mail_from": ..., "mail_options": [...], "rcpt_tos": [...],
   "rcpt_options": [[...], ...], "data": "<raw message, latin-1>", "tree": {...},
   "headers": [[name, value], ...]}
"tree" is the MIME structure read back with Python's email package: for each part its
content type, charset, transfer encoding, disposition, file name, content id,
description, payload (decoded text for text parts, byte count and Base64 of the bytes
otherwise) and its sub-parts.

Options:
  --cert/--key      server certificate (PEM) for STARTTLS and --smtps
  --starttls        offer STARTTLS (needs --cert)
  --smtps           TLS from the first byte (needs --cert)
  --auth USER:PASS  offer AUTH PLAIN and LOGIN and accept only this login
  --auth-plain      with --auth: also offer AUTH over a connection without TLS
  --dsn             offer DSN (RET/ENVID on MAIL, NOTIFY/ORCPT on RCPT)
  --size N          offer SIZE N (0: no SIZE)
  --reject-rcpt A   answer 550 to RCPT TO:<A>
The server stops when its standard input closes.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def part_tree(part):
    node = {
        "type": part.get_content_type(),
        "charset": part.get_param("charset"),
        "encoding": (part.get("Content-Transfer-Encoding") or "").lower(),
        "disposition": part.get_content_disposition(),
        "filename": part.get_filename(),
        "content_id": part.get("Content-ID"),
        "description": part.get("Content-Description"),
        "parts": [],
    }
    if part.is_multipart():
        node["parts"] = [part_tree(p) for p in part.iter_parts()]
    elif part.get_content_maintype() == "text" and part.get_filename() is None:
        node["text"] = part.get_content()
    else:
        raw = part.get_payload(decode=True) or b""
        node["size"] = len(raw)
        node["bytes_b64"] = base64.b64encode(raw).decode("ascii")
    return node


class Recorder:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
            f.flush()


class RecordingSMTP(SMTP):
    def __init__(self, handler, recorder, options, **kwargs):
        super().__init__(handler, **kwargs)
        self.recorder = recorder
        self.options = options
        self.dsn_mail = []
        self.dsn_rcpt = []

    def _note(self, verb):
        self.recorder.write({"event": "command", "verb": verb,
                             "tls": self._tls_protocol is not None or self.options.smtps})

    async def smtp_EHLO(self, arg):
        self._note("EHLO")
        await super().smtp_EHLO(arg)

    async def smtp_HELO(self, arg):
        self._note("HELO")
        await super().smtp_HELO(arg)

    async def smtp_STARTTLS(self, arg):
        self._note("STARTTLS")
        await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        self._note("AUTH")
        await super().smtp_AUTH(arg)

    @staticmethod
    def _split_dsn(arg, names):
        """Takes the DSN parameters out of a MAIL or RCPT argument."""
        kept, dsn = [], []
        for i, word in enumerate(arg.split(" ")):
            if i > 0 and word.split("=", 1)[0].upper() in names:
                dsn.append(word)
            else:
                kept.append(word)
        return " ".join(kept), dsn

    async def smtp_MAIL(self, arg):
        self._note("MAIL")
        if self.options.dsn and arg:
            arg, self.dsn_mail = self._split_dsn(arg, ("RET", "ENVID"))
        await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        self._note("RCPT")
        dsn = []
        if self.options.dsn and arg:
            arg, dsn = self._split_dsn(arg, ("NOTIFY", "ORCPT"))
        if arg and self.options.reject_rcpt and self.options.reject_rcpt in arg:
            await self.push("550 5.1.1 Recipient refused")
            return
        before = len(self.envelope.rcpt_tos) if self.envelope else 0
        await super().smtp_RCPT(arg)
        if self.envelope and len(self.envelope.rcpt_tos) > before:
            self.dsn_rcpt.append(dsn)

    async def smtp_DATA(self, arg):
        self._note("DATA")
        await super().smtp_DATA(arg)

    async def smtp_QUIT(self, arg):
        self._note("QUIT")
        await super().smtp_QUIT(arg)


class Handler:
    def __init__(self, recorder):
        self.recorder = recorder

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if server.options.dsn:
            responses.insert(len(responses) - 1, "250-DSN")
        return responses

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        mail_options = list(envelope.mail_options) + server.dsn_mail
        self.recorder.write({
            "event": "message",
            "mail_from": envelope.mail_from,
            "mail_options": mail_options,
            "rcpt_tos": envelope.rcpt_tos,
            "rcpt_options": server.dsn_rcpt,
            "data": raw.decode("latin-1"),
            "headers": [[k, str(v)] for k, v in msg.items()],
            "tree": part_tree(msg),
        })
        server.dsn_mail, server.dsn_rcpt = [], []
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--starttls", action="store_true")
    ap.add_argument("--smtps", action="store_true")
    ap.add_argument("--auth")
    ap.add_argument("--auth-plain", action="store_true")
    ap.add_argument("--dsn", action="store_true")
    ap.add_argument("--size", type=int, default=10485760)
    ap.add_argument("--reject-rcpt")
    options = ap.parse_args()
    warnings.simplefilter("ignore", DeprecationWarning)
    logging.getLogger("mail.log").setLevel(logging.ERROR)  # aiosmtpd's own notices

    recorder = Recorder(options.record)
    context = None
    if options.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)

    login = None
    if options.auth:
        user, password = options.auth.split(":", 1)
        login = (user.encode(), password.encode())

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and login is not None and \
            (auth_data.login, auth_data.password) == login
        recorder.write({"event": "auth", "mechanism": mechanism,
                        "login": auth_data.login.decode("latin-1") if isinstance(auth_data, LoginPassword) else "",
                        "ok": ok})
        return AuthResult(success=ok, handled=False)

    handler = Handler(recorder)

    def factory():
        kwargs = dict(
            hostname="smtp.teste.local",
            data_size_limit=options.size or None,
            auth_require_tls=not (options.auth_plain or options.smtps),
            timeout=30,
        )
        if options.starttls:
            kwargs["tls_context"] = context
        if login is not None:
            kwargs["authenticator"] = authenticator
        else:
            kwargs["auth_exclude_mechanism"] = ["LOGIN", "PLAIN"]
        return RecordingSMTP(handler, recorder, options, **kwargs)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    server = loop.run_until_complete(loop.create_server(
        factory, sock=sock, ssl=context if options.smtps else None))
    print("port=%d" % sock.getsockname()[1], flush=True)

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        loop.run_forever()
    finally:
        server.close()
        os._exit(0)


if __name__ == "__main__":
    main()
