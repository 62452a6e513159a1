#!/usr/bin/env python3
"""Writes the contact-book fixtures of the contact tests, field by field, from the record layout:
27 fields, blank-filled UTF-8 text; None leaves a field as zero bytes (never written).

    python3 make_fixtures.py    # in this folder
"""

FIELDS = [  # name, width
    ("ContactName", 32), ("PicFile", 64), ("CallerName", 40), ("CallerNumber", 40), ("AnswerMode", 1),
    ("RunSpecificAnswering", 1), ("RecordCall", 1), ("Greeting", 64), ("NumOfRings", 2),
    ("RecordMessage", 1), ("Emergency", 1), ("EventsMode", 1), ("ViewLineControl", 1),
    ("ViewCallerID", 1), ("CallDisplayStyle", 1), ("PlaySound", 1), ("SoundFile", 64), ("SayText", 1),
    ("TTSText", 128), ("ActionsMode", 1), ("SendToMail", 1), ("MailOption", 1), ("MailTo", 64),
    ("NoticeToApp", 1), ("AppOption", 1), ("AppTo", 256), ("Notes", 1024),
]


def record(values):
    out = b""
    for name, width in FIELDS:
        value = values[name]
        if value is None:
            out += b"\0" * width
            continue
        data = value.encode("utf-8")
        assert len(data) <= width, name
        out += data + b" " * (width - len(data))
    assert len(out) == 1794
    return out


# The editor's records, over the general settings the editor test stores: every group as default.
EDITOR_DEFAULTS = dict(
    ContactName="Ann", PicFile="", CallerName="Ann Smith", CallerNumber="5551234", AnswerMode="1",
    RunSpecificAnswering="1", RecordCall="0", Greeting=None, NumOfRings="4", RecordMessage="1",
    Emergency="0", EventsMode="1", ViewLineControl="1", ViewCallerID="1", CallDisplayStyle="1",
    PlaySound="1", SoundFile=None, SayText="1", TTSText="Call from <CALLER_NAME>", ActionsMode="1",
    SendToMail="1", MailOption="2", MailTo="owner@example.org", NoticeToApp="0", AppOption="0",
    AppTo="notify <CALLER_NUMBER>", Notes="")

EDITOR = {
    "editor-defaults": {},
    "editor-answering": dict(AnswerMode="4", Greeting="Hello", NumOfRings="2", RecordCall="1", Emergency="1"),
    "editor-events": dict(EventsMode="3", SoundFile="chime.wav", SayText="0"),
    "editor-actions": dict(ActionsMode="3", NoticeToApp="1", AppOption="1", AppTo="notify me"),
    "editor-nothing": dict(AnswerMode="2", EventsMode="2", ActionsMode="2"),
    "editor-notes": dict(Notes="line one\r\nline two\r\n\r\nend"),
    "editor-utf8": dict(ContactName="Zoë Ωmega", CallerName="Jörg"),
}

for name, changes in EDITOR.items():
    with open(name + ".rec", "wb") as f:
        f.write(record({**EDITOR_DEFAULTS, **changes}))


# The contact list's book: marks, the three modes of each group, an unknown mode, numbers that sort
# as text ("10" before "9").
def contact(name, caller, number, answer, events, actions, emergency="0", pic="", **more):
    values = dict(
        ContactName=name, PicFile=pic, CallerName=caller, CallerNumber=number, AnswerMode=answer,
        RunSpecificAnswering="1", RecordCall="0", Greeting="Hello" if answer == "4" else None,
        NumOfRings="3", RecordMessage="1", Emergency=emergency, EventsMode=events, ViewLineControl="0",
        ViewCallerID="1", CallDisplayStyle="0", PlaySound="1",
        SoundFile="ring.wav" if events == "3" else None, SayText="0", TTSText="", ActionsMode=actions,
        SendToMail="0", MailOption="0", MailTo="", NoticeToApp="0", AppOption="0", AppTo="", Notes="")
    values.update(more)
    return record(values)


BOOK = [
    contact("Ann Example", "Ann", "5551234", "4", "3", "1", emergency="1", pic="ann.png",
            Notes="Met at the\r\nlibrary"),
    contact("Bob Builder", "Bob", "10", "2", "2", "2"),
    contact("Carol Singer", "Carol", "9", "3", "1", "3", SendToMail="1", MailTo="carol@example.org"),
    contact("Dave", "Dave", "555 0000", "5", "1", "1"),
]
with open("Contactes", "wb") as f:
    f.write(b"".join(BOOK))
