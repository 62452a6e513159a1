#!/usr/bin/python3
"""Stands in for the system's sendmail in the mail program's tests.

Each run writes $STANDIN_FOLDER/run-<n>.json, written to a temporary name first so that a reader never
sees half a file: its process id, its arguments, and (unless it hangs) the bytes it read in base64 and
the mail parsed back by Python's email package: recipient, decoded subject, date, body and
attachments. $STANDIN_MODE chooses the ending: "ok" (the default) exits 0; "fail" complains on
standard error and exits 1; "spoof" does so with a right-to-left override and control characters
in its complaint; "flood" writes a warning and then 256 MiB on standard error and exits 0; "hang"
never reads its input and never ends by itself.
"""

import base64
import email
import email.policy
import email.utils
import glob
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "support"))
from mail_parts import mail_parts  # noqa: E402


def parsed(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    text, attachments = mail_parts(message)
    # The body's bytes as they were sent, line ends and all.
    body = text.get_payload(decode=True).decode(text.get_content_charset() or "ascii") if text else None
    date = message["Date"]
    return {
        "to": str(message["To"] or ""),
        "subject": str(message["Subject"] or ""),
        "date": email.utils.parsedate_to_datetime(str(date)).timestamp() if date else None,
        "content_type": message.get_content_type(),
        "header_names": list(message.keys()),
        "body": body,
        "attachments": attachments,
        "defects": [str(defect) for part in message.walk() for defect in part.defects],
    }


def write(folder, record):
    number = len(glob.glob(os.path.join(folder, "run-*.json"))) + 1
    path = os.path.join(folder, "run-%d.json" % number)
    with open(path + ".part", "w", encoding="utf-8") as out:
        json.dump(record, out)
    os.rename(path + ".part", path)


def main():
    folder = os.environ["STANDIN_FOLDER"]
    mode = os.environ.get("STANDIN_MODE", "ok")
    record = {"pid": os.getpid(), "args": sys.argv[1:]}
    if mode == "hang":
        write(folder, record)
        while True:
            time.sleep(60)
    raw = sys.stdin.buffer.read()
    record["raw"] = base64.b64encode(raw).decode()
    record["mail"] = parsed(raw)
    write(folder, record)
    if mode == "flood":
        sys.stderr.buffer.write(b"sendmail: warning: the queue is slow\n")
        chunk = b"x" * (1 << 20)
        for _ in range(256):
            sys.stderr.buffer.write(chunk)
        sys.stderr.flush()
    if mode == "fail":
        sys.stderr.write("sendmail: cannot reach the mail server\nsecond line\n")
        sys.exit(1)
    if mode == "spoof":
        sys.stderr.buffer.write("sendmail: \u202egnp.exe\u0085x\x1b[1m\n".encode())
        sys.exit(1)


if __name__ == "__main__":
    main()
