"""nfcinit.trace, the reader of trace json, against what the native nfcinit
writes (its path in NFCINIT_PROGRAM) of a recorded session
(NFCINIT_SESSION_TRACE) and of traces made for the edges."""

import os
import re
import subprocess

import pytest

from nfcinit import trace

FIELD_LINE = re.compile(r"^(send|recv) t=(\d+) thread=(\d+) handle=(-?\d+) (?:length|maximum)=(\d+) "
                        r"wait=(-?\d+) result=(-?\d+) shown=(\w+)$")


def trace_json(path, tmp_path):
    out = tmp_path / "trace.jsonl"
    subprocess.run([os.environ["NFCINIT_PROGRAM"], "trace", "json", str(path), str(out)],
                   check=True, timeout=60)
    return out


def test_reads_every_record_of_a_recorded_session(tmp_path):
    recorded = os.environ["NFCINIT_SESSION_TRACE"]
    records = trace.read(trace_json(recorded, tmp_path))
    with open(recorded, encoding="ascii") as text:
        lines = text.read().splitlines()
    # Each record as its own lines in the trace say it.
    expected = []
    for number, line in enumerate(lines, 1):
        fields = FIELD_LINE.match(line)
        if fields:
            shown = lines[number].split()[1:] if fields.group(8) != "none" else None
            expected.append((number,) + tuple(fields.groups()) +
                            (None if shown is None else bytes.fromhex("".join(shown)),))
    assert [(r.line, r.call, str(r.t), str(r.thread), str(r.handle), str(r.size), str(r.wait),
             str(r.result), r.shown, r.data) for r in records] == expected
    assert len(records) == 14
    first, reply = records[0], records[1]
    assert first.length == 9 and first.maximum is None
    assert first.frame.kind == "command" and first.frame.frame == first.data
    assert first.frame.fields[0] == "Find_Target: length 9, group 21, code 02"
    assert reply.maximum == 255 and reply.frame.kind == "reply"
    assert reply.frame.fields == [line[4:] for line in lines[reply.line + 1:reply.line + 3]]
    assert all(record.session.number == 1 and record.notes == [] for record in records)


def test_gives_sessions_headers_errors_notes_and_bytes_as_they_were(tmp_path):
    made = tmp_path / "made.trace"
    made.write_bytes(b"nfcinit-trace 1\r\nheader host C:\\Jos\xe9\\host.exe\r\n"
                     b"error no real library\r\n"
                     b"send t=0 thread=1 handle=-1 length=3 wait=500 result=-1 shown=frame\r\n"
                     b">>> 03 21 07\r\n"
                     b"nfcinit-trace 1\n"
                     b"recv t=9 thread=2 handle=0 maximum=255 wait=500 result=-1 shown=none\n"
                     b"    no reply (reply=none, exchange 1)\n")
    send, recv = trace.read(trace_json(made, tmp_path))
    assert send.session.header["host"].encode("utf-8", "surrogateescape") == \
        b"C:\\Jos\xe9\\host.exe"
    assert send.session.errors == ["no real library"]
    assert (send.handle, send.result, send.data) == (-1, -1, b"\x03\x21\x07")
    assert recv.session.number == 2 and recv.session.line == 6
    assert (recv.shown, recv.data, recv.frame) == ("none", None, None)
    assert recv.notes == ["no reply (reply=none, exchange 1)"]


@pytest.mark.parametrize("text, message", [
    ("", "empty"),
    ('{"format":"nfcinit trace json","version":2}\n', "line 1: version 2"),
    ('{"format":"something else","version":1}\n', "line 1: not nfcinit trace json"),
    ('{"format":"nfcinit trace json","version":1}\n{"type":"session","session":1}\n',
     "line 2: no 'line' in a session line"),
    ('{"format":"nfcinit trace json","version":1}\n{"type":"send"\n', "line 2: not JSON"),
])
def test_refuses_what_trace_json_does_not_write(tmp_path, text, message):
    path = tmp_path / "bad.jsonl"
    path.write_text(text, encoding="utf-8")
    with pytest.raises(trace.TraceFormatError, match=re.escape(message)):
        trace.read(path)
