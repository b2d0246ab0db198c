"""nfcinit.trace: the records of a recorded trace, for tests and scripts.

Reads what ``nfcinit trace json TRACE OUT`` writes (the JSON lines of a trace,
version 1, described in docs/trace-format.md of nfcinit)::

    from nfcinit import trace

    for record in trace.read("session.jsonl"):
        if record.call == "send":
            print(record.line, record.frame.fields[0], record.result)

Each record is a :class:`Record`; the session it belongs to, with its
header and error lines, a :class:`Session`.  Text that was not UTF-8 in the
trace (a path in a Windows code page) comes back with each such byte as a
lone surrogate, as Python's ``surrogateescape`` reads bytes:
``value.encode("utf-8", "surrogateescape")`` gives the bytes again.
"""

import json
import os
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Union

__all__ = ["FORMAT", "VERSION", "Frame", "Record", "Session", "TraceFormatError", "read"]

FORMAT = "nfcinit trace json"
VERSION = 1


class TraceFormatError(ValueError):
    """The file is not trace json of a version this reader knows; the
    message names the line."""


@dataclass
class Session:
    """One session of the trace: its version line and what the writer put
    in its header (the tracer's date, pid, host, tracer, real) and error
    lines."""

    number: int  # from 1, in the order of the file
    line: int  # of its version line
    header: Dict[str, str] = field(default_factory=dict)
    errors: List[str] = field(default_factory=list)


@dataclass(frozen=True)
class Frame:
    """The bytes a record shows, decoded as ``nfcinit decode --json``
    decodes them."""

    kind: str  # "command" or "reply"
    frame: bytes
    fields: List[str]


@dataclass(frozen=True)
class Record:
    """One Ant_Send or Ant_Recv call, with the fields of its trace line."""

    call: str  # "send" or "recv"
    session: Session
    line: int  # of its field line in the trace
    t: int  # microseconds since the writer's first transfer
    thread: int
    handle: int
    size: int  # length= (send) or maximum= (recv)
    wait: int
    result: int
    shown: str  # frame, start, length, result, maximum or none
    data: Optional[bytes]  # the bytes shown; None for shown=none
    frame: Optional[Frame]  # they decoded; None for shown=none
    notes: List[str]  # the writer's notes ("no reply (reply=none, exchange 3)")

    @property
    def length(self) -> Optional[int]:
        """length= of a send (None for a receive)."""
        return self.size if self.call == "send" else None

    @property
    def maximum(self) -> Optional[int]:
        """maximum= of a receive (None for a send)."""
        return self.size if self.call == "recv" else None


def _bytes(text: Optional[str]) -> Optional[bytes]:
    return None if text is None else bytes.fromhex(text)


def read(path: Union[str, "os.PathLike[str]"]) -> List[Record]:
    """Every record of the trace json file at path, in order.

    Raises TraceFormatError, naming the line, for a file that is not trace
    json or has a version other than 1, or a line that is not what it
    writes; OSError when it cannot be read."""
    records: List[Record] = []
    session: Optional[Session] = None
    known = False  # the first line named the format
    with open(path, encoding="utf-8", errors="strict") as lines:
        for number, text in enumerate(lines, 1):
            if not text.strip():
                continue
            try:
                item = json.loads(text)
            except ValueError as error:
                raise TraceFormatError(f"{path} line {number}: not JSON: {error}") from None
            if not isinstance(item, dict):
                raise TraceFormatError(f"{path} line {number}: not a JSON object")
            if number == 1:
                if item.get("format") != FORMAT:
                    raise TraceFormatError(f"{path} line 1: not {FORMAT} (its first line names "
                                           "the format)")
                if item.get("version") != VERSION:
                    raise TraceFormatError(f"{path} line 1: version {item.get('version')} of "
                                           f"{FORMAT}; this reader knows version {VERSION}")
                known = True
                continue
            kind = item.get("type")
            try:
                if kind == "session":
                    session = Session(item["session"], item["line"])
                elif session is None:
                    raise TraceFormatError(f"{path} line {number}: a {kind} line before the "
                                           "first session")
                elif kind == "header":
                    session.header[item["key"]] = item["value"]
                elif kind == "error":
                    session.errors.append(item["text"])
                elif kind in ("send", "recv"):
                    decoded = item["frame"]
                    records.append(Record(
                        call=kind, session=session, line=item["line"], t=item["t"],
                        thread=item["thread"], handle=item["handle"],
                        size=item["length" if kind == "send" else "maximum"], wait=item["wait"],
                        result=item["result"], shown=item["shown"], data=_bytes(item["bytes"]),
                        frame=None if decoded is None else Frame(
                            decoded["decode"], bytes.fromhex(decoded["frame"]),
                            list(decoded["fields"])),
                        notes=list(item["notes"])))
                else:
                    raise TraceFormatError(f"{path} line {number}: unknown type {kind!r}")
            except KeyError as missing:
                raise TraceFormatError(f"{path} line {number}: no {missing} in a {kind} "
                                       "line") from None
    if not known:
        raise TraceFormatError(f"{path}: empty; it is not {FORMAT}")
    return records
