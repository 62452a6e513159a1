"""A local SMTP server for the mail tests.

Usage: smtp_sink.py FOLDER [starttls|plain|smtps]
Listens on a free port of 127.0.0.1, prints "READY <port>" and serves until stdin closes. Each mail is
saved as FOLDER/mail-<n>.json (envelope, AUTH login, decoded headers, body and attachments), written to
a temporary name first so that a reader never sees half a file. Every AUTH command that reaches the
server is noted as a line of FOLDER/auth.log: "AUTH tls" or "AUTH clear".

TLS uses a certificate for 127.0.0.1 made at start (openssl) and written to FOLDER/ca.pem, the file a
client is told to trust. "starttls" (the default) offers STARTTLS and AUTH only after it; "plain"
offers no TLS and AUTH in clear (a server a login must never be sent to); "smtps" speaks TLS from the
first byte. AUTH PLAIN/LOGIN accepts the user "ann" with the password "Pa55-secret". A recipient
starting with "reject" is refused with 550.
"""

import email
import email.policy
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from mail_parts import mail_parts


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("reject"):
            return "550 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        text, attachments = mail_parts(message)
        body = text.get_content() if text else ""
        login = ""
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode()
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "tls": encrypted(server),
            "subject": str(message["Subject"] or ""),
            "from": str(message["From"] or ""),
            "to": str(message["To"] or ""),
            "mailer": str(message["X-Mailer"] or ""),
            "header_names": list(message.keys()),
            "body": body,
            "attachments": attachments,
            "raw": envelope.original_content.decode("utf-8", "replace"),
        }
        self.count += 1
        path = os.path.join(self.folder, "mail-%d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        return "250 Message accepted for delivery"


def encrypted(server):
    """The session runs over TLS: after STARTTLS, or from the start."""
    return server.transport.get_extra_info("ssl_object") is not None


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == b"ann"
          and auth_data.password == b"Pa55-secret")
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class NotingSMTP(SMTP):
    """Notes every AUTH command before it is handled, whether the server takes it or not."""

    auth_log = None

    async def smtp_AUTH(self, arg):
        with open(self.auth_log, "a", encoding="utf-8") as out:
            out.write("AUTH %s\n" % ("tls" if encrypted(self) else "clear"))
        return await super().smtp_AUTH(arg)


class SinkController(Controller):
    def factory(self):
        return NotingSMTP(self.handler, **self.SMTP_kwargs)


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1: the key stays in a private folder, the certificate
    (which is its own authority) goes to FOLDER/ca.pem."""
    private = tempfile.mkdtemp(prefix="smtp-sink-")
    key = os.path.join(private, "key.pem")
    cert = os.path.join(folder, "ca.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    folder = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "starttls"
    NotingSMTP.auth_log = os.path.join(folder, "auth.log")
    options = {"authenticator": authenticate}
    if mode == "starttls":
        options.update(tls_context=make_certificate(folder), require_starttls=False, auth_require_tls=True)
    elif mode == "plain":
        options.update(auth_require_tls=False)
    elif mode == "smtps":
        options.update(ssl_context=make_certificate(folder), auth_require_tls=False)
    else:
        sys.exit("unknown mode " + mode)
    controller = SinkController(Saver(folder), hostname="127.0.0.1", port=free_port(), **options)
    controller.start()
    print("READY %d" % controller.port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
