#!/usr/bin/env python3
"""devtools/wireshark/nfcinit.lua in tshark, against nfcinit decode.

The whole session and each injected fault of tests/cli/session-cases.txt,
against each module there, traced with nfcinit --trace session, a session
whose DEP_REQ reply is lost, then a hand-made session of malformed frames
and failed transfers: all of them one trace, one capture (nfcinit trace
pcapng), one run of tshark.  Packet by packet, tshark must give the
record's fields, its time, its notes and the reason it failed as comments,
the command, status and parameters, the command a receive answers (and a
receive without a reply shows as its command), and the very lines nfcinit
decode gives for the same bytes; a malformed frame must be marked as such
(expert info), and no packet, however broken, may give a Lua error.  Read
again without a tree, as tshark reads a capture it only lists (and
Wireshark its first pass), the dissector must give the same Info column and
the same expert notes; display filters must find what the whole tree shows.
Run by a plain Lua 5.4 (LUA54, as Wireshark 4.4 and later embed it) on the
same packets (tests/wireshark/plain_lua.lua), with a tree and without, it
must give the same Info column, decode's lines and notes as in tshark.

    check_dissector.py LUA_SCRIPT SESSION_CASES TSHARK LUA54 NFCINIT...
NFCINIT is the command that runs nfcinit (e.g. wine nfcinit.exe).
"""
import collections
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FIELDS = [
    "frame.time_epoch", "frame.comment", "frame.p2p_dir", "nfcinit.record.call",
    "nfcinit.record.shown", "nfcinit.record.line", "nfcinit.record.thread",
    "nfcinit.record.handle", "nfcinit.record.length", "nfcinit.record.maximum",
    "nfcinit.record.wait", "nfcinit.record.result", "nfcinit.record.answers",
    "nfcinit.command", "nfcinit.length",
    "nfcinit.group", "nfcinit.code", "nfcinit.status", "nfcinit.status.meaning", "nfcinit.p1",
    "nfcinit.p2", "nfcinit.p3_p4", "nfcinit.p5", "nfcinit.p6", "nfcinit.p7", "nfcinit.p8",
    "nfcinit.data", "nfcinit.identifier", "nfcinit.decoded", "_ws.expert.message",
    "_ws.expert.group", "_ws.col.Info",
]
SEPARATOR = "\x1f"  # between the values of a field that occurs more than once
SHOWN = ["frame", "start", "length", "result", "maximum", "none"]
FIELD_LINE = re.compile(r"^(send|recv) t=(\d+) thread=(\d+) handle=(-?\d+) (length|maximum)=(\d+) "
                        r"wait=(-?\d+) result=(-?\d+) shown=(\w+)\r?$")
BYTES_LINE = re.compile(r"^(>>>|<<<)((?: [0-9a-f]{2})*)\r?$")
MALFORMED_GROUP = "117440512"  # PI_MALFORMED
COMMENT_GROUP = "184549376"  # PI_COMMENTS_GROUP: the packets' comments
# One line of tshark -z expert: frequency, group, protocol, summary.
EXPERT_LINE = re.compile(r"^ +(\d+) +\S+ +(\S+) +(.*)$")
# When the time of a session starts: the tracer's header date.
DATE = "2026-12-23T06:11:14Z"
DATE_EPOCH = 1798006274

# A session of frames that do not hold together, transfers that failed
# (each marked, none making the dissector fail), and frames whose every
# parameter differs from the others.
MALFORMED = f"""nfcinit-trace 1
header date {DATE}
header host C:\\app\\host.exe
send t=5 thread=7 handle=-3 length=3 wait=0 result=3 shown=frame
>>> 05 21 07
recv t=9 thread=7 handle=-3 maximum=3 wait=0 result=3 shown=maximum
<<< 09 07 00
send t=12 thread=7 handle=0 length=9 wait=500 result=9 shown=frame
>>> 09 21 02 00 30 05 00 00 46
recv t=13 thread=7 handle=0 maximum=255 wait=500 result=-1 shown=none
send t=20 thread=7 handle=0 length=4 wait=500 result=2 shown=frame
>>> 04 21 0f 01
send t=30 thread=7 handle=0 length=0 wait=500 result=-1 shown=frame
>>>
send t=31 thread=7 handle=0 length=2 wait=500 result=2 shown=frame
>>> 02 21
recv t=40 thread=7 handle=0 maximum=255 wait=500 result=2 shown=length
<<< 02 07
recv t=41 thread=7 handle=0 maximum=255 wait=500 result=0 shown=length
<<< 00
recv t=42 thread=7 handle=0 maximum=255 wait=500 result=4 shown=length
<<< 04 2a 13 ee
send t=50 thread=7 handle=0 length=4 wait=500 result=4 shown=frame
>>> 04 21 07 00
send t=51 thread=7 handle=0 length=3 wait=500 result=-1 shown=none
send t=60 thread=7 handle=0 length=11 wait=500 result=11 shown=frame
>>> 0b 21 02 01 12 17 55 5c 06 aa bb
recv t=60 thread=7 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 02 22
send t=61 thread=7 handle=0 length=8 wait=500 result=8 shown=frame
>>> 08 21 03 11 22 aa bb cc
recv t=62 thread=7 handle=0 maximum=255 wait=500 result=6 shown=length
<<< 06 03 00 aa bb cc
send t=63 thread=7 handle=0 length=5 wait=500 result=5 shown=frame
>>> 05 21 08 01 02
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(command, settings="", stdin=b""):
    environment = dict(os.environ, NFCINIT_SIM=settings)
    done = subprocess.run(command, input=stdin, capture_output=True, env=environment, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace").replace("\r\n", "\n"), \
        done.stderr.decode(errors="replace")


def session_entries(path, kind):
    entries = []
    with open(path) as cases:
        for line in cases:
            words = line.split(None, 2)
            if len(words) >= 2 and words[0] == kind:
                entries.append((words[1], words[2].strip() if len(words) > 2 else ""))
    return entries


def values_of(packet, field):
    """The values of a field that occurs any number of times."""
    return [value for value in packet[field].split(SEPARATOR) if value != ""]


def records(trace):
    """The records of a trace, as its lines show them: fields, bytes, the
    indented lines after them, and which session holds them."""
    found = []
    session = 0
    for number, line in enumerate(trace.split("\n"), 1):
        session += line.rstrip("\r") == "nfcinit-trace 1"
        field = FIELD_LINE.match(line)
        if field:
            call, t, thread, handle, _, size, wait, result, shown = field.groups()
            found.append({"call": call, "t": int(t), "thread": int(thread), "handle": int(handle),
                          "size": int(size), "wait": int(wait), "result": int(result),
                          "shown": shown, "line": number, "bytes": None, "indented": [],
                          "session": session})
            continue
        shown_bytes = BYTES_LINE.match(line)
        if shown_bytes and found and found[-1]["bytes"] is None:
            found[-1]["bytes"] = shown_bytes.group(2).strip()
        elif line.startswith("    ") and found:
            found[-1]["indented"].append(line[4:].rstrip("\r"))
        elif not line.startswith("    ") and found and found[-1]["bytes"] is not None:
            found[-1]["closed"] = True
    return found


def decode_all(command, found):
    """nfcinit --json decode of every record's bytes, in one run of nfcinit."""
    script = ""
    for record in found:
        if record["bytes"]:
            script += f"decode --{'command' if record['call'] == 'send' else 'reply'} " \
                      f"{record['bytes']}\n"
    code, out, err = run(command + ["--json", "-k", "run", "-"], stdin=script.encode())
    check(code == 0, f"nfcinit decode: exit {code}: {err}")
    decoded = iter(json.loads(line)["fields"] for line in out.splitlines())
    return [next(decoded) if record["bytes"] else [] for record in found]


def byte_value(text):
    """A number as tshark writes it: 0x21 where a field is hex, 34 where decimal."""
    return int(text, 0) if text else None


def operation_of(lines):
    """The command decode's lines name, or a reply answers; "" if none."""
    operation = re.match(r"^(reply to )?(Find_Target|DEP_REQ|RLS_REQ|DSL_REQ|WUP_REQ|Target)[: ]",
                         lines[0] if lines else "")
    return operation.group(2) if operation else ""


def answered_commands(found, decoded):
    """For each receive, the command of its session's last send before it
    (the frame a module replies to); "" for a send, or none known."""
    answered = []
    last = (None, "")
    for record, lines in zip(found, decoded):
        if record["call"] == "send":
            last = (record["session"], operation_of(lines))
            answered.append("")
        else:
            answered.append(last[1] if last[0] == record["session"] else "")
    return answered


def expected_fields(record, lines, answered):
    """What tshark must show of the frame, read from decode's lines and
    the bytes; a receive that shows no reply has the command it answers."""
    frame = [int(b, 16) for b in record["bytes"].split()] if record["bytes"] else []
    want = {}
    first = lines[0] if lines else ""
    want["nfcinit.command"] = operation_of(lines) if record["bytes"] else answered
    status = re.search(r", status ([0-9a-f]{2}) \(\d+\)(?:: (.*))?$", first)
    want["nfcinit.status"] = int(status.group(1), 16) if status else None
    want["nfcinit.status.meaning"] = status.group(2) or "" if status else ""
    if frame:
        want["nfcinit.length"] = frame[0]
    parameters = next((line for line in lines if line.startswith("p1 ")), None)
    if parameters and record["call"] == "send":
        want["nfcinit.p1"] = frame[3]
        want["nfcinit.p2"] = frame[4]
        if want["nfcinit.command"] == "Find_Target":
            want.update({"nfcinit.p3_p4": frame[5], "nfcinit.p5": frame[6],
                         "nfcinit.p6": frame[7] & 0x0F, "nfcinit.p7": frame[7] >> 4,
                         "nfcinit.p8": frame[8] & 0x0F})
    data = [m.group(1) for line in lines for m in [re.search(r"data \(\d+\): ([0-9a-f ]+?)"
                                                             r"(?: \(not in|$)", line)] if m]
    want["nfcinit.data"] = data[0].replace(" ", "") if data and not lines[-1].startswith(
        "extra") else None
    identifier = [m.group(1) for line in lines
                  for m in [re.search(r"identifier \(\d+\): ([0-9a-f ]+)$", line)] if m]
    want["nfcinit.identifier"] = identifier[0].replace(" ", "") if identifier else None
    return want


# A receive's record header (byte 3: the command it answers, none here, as
# in every capture of nfcinit 1.1.0), and packets no trace gives, each with
# whether it is malformed and the command it shows: too short for a record
# header, a header alone, random bytes after a header, a call that is
# none, a receive answering a code that is no command's, and one answering
# DEP_REQ whose reply names its own.
RECEIVE = bytes([1, 1, 2, 0]) + struct.pack(">IIiIii", 1, 1, 0, 255, 500, 9)
CRAFTED = [
    (b"", True, ""),
    (b"\x01\x00", True, ""),
    (RECEIVE, False, ""),
    (RECEIVE + b"\x09\x00", True, "Target"),
    (RECEIVE + bytes(range(250, 256)), True, ""),
    (bytes([1, 7, 9, 0]) + RECEIVE[4:] + b"\x03\x21\x07", True, ""),
    (RECEIVE + bytes([0x13, 0x00, 0x00, 0x00, 0x01, 0xff, 0xaa]), True, "Target"),
    (RECEIVE[:3] + b"\x8f" + RECEIVE[4:], False, ""),
    (RECEIVE[:3] + b"\x83" + RECEIVE[4:] + b"\x03\x07\x00", False, "DSL_REQ"),
]


def crafted_capture(path):
    """The packets of CRAFTED, as a capture."""
    def block(kind, body):
        body += b"\0" * (-len(body) % 4)
        return struct.pack("<II", kind, len(body) + 12) + body + struct.pack("<I", len(body) + 12)
    blocks = block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1))
    blocks += block(1, struct.pack("<HHI", 147, 0, 0))
    for data, _, _ in CRAFTED:
        blocks += block(6, struct.pack("<IIIII", 0, 0, 0, len(data), len(data)) + data +
                        b"\0" * (-len(data) % 4))
    with open(path, "wb") as capture:
        capture.write(blocks)


def tshark(arguments):
    done = subprocess.run(arguments, capture_output=True, timeout=120)
    errors = [line for line in done.stderr.decode(errors="replace").splitlines()
              if "Running as user" not in line]
    return done.returncode, done.stdout.decode(errors="replace"), errors


# The session's third exchange is a DEP_REQ: its reply lost, the receive
# that failed is a DEP_REQ's.
LOST_DEP_REQ_REPLY = "reply=none@3"

# Display filters, each with the packets it must find, from what the packets
# show with a whole tree: a filter builds only the fields it names.
FILTERS = [
    ('nfcinit.command == "DEP_REQ" && nfcinit.record.result < 0',
     lambda packet: "DEP_REQ" in packet["nfcinit.command"].split(SEPARATOR) and
     int(packet["nfcinit.record.result"]) < 0),
    ('nfcinit.record.answers == "Target"', lambda packet: packet["nfcinit.record.answers"] ==
     "Target"),
    ("nfcinit.status == 34", lambda packet: packet["nfcinit.status"] == "34"),
    ("nfcinit.record.result < 0", lambda packet: int(packet["nfcinit.record.result"]) < 0),
    ('nfcinit.command == "DEP_REQ"',
     lambda packet: "DEP_REQ" in packet["nfcinit.command"].split(SEPARATOR)),
    ("nfcinit.p3_p4", lambda packet: packet["nfcinit.p3_p4"] != ""),
    ("nfcinit.identifier", lambda packet: packet["nfcinit.identifier"] != ""),
    ('nfcinit.decoded contains "no data"', lambda packet: "no data" in packet["nfcinit.decoded"]),
    ("_ws.expert.group == malformed",
     lambda packet: MALFORMED_GROUP in packet["_ws.expert.group"].split(SEPARATOR)),
]


def filtered(tshark_program, lua, capture, display_filter):
    """The numbers of the packets a display filter finds, without -T fields
    (which would build every field)."""
    code, out, errors = tshark([tshark_program, "-X", f"lua_script:{lua}", "-r", capture, "-Y",
                                display_filter, "-o", 'gui.column.format:"No.","%m"'])
    check(code == 0 and not errors, f"tshark -Y '{display_filter}': exit {code}: {errors}")
    return [int(number) for number in out.split()]


PLAIN_LUA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plain_lua.lua")


def packets_of(capture):
    """The data of each packet of a capture (its enhanced packet blocks)."""
    with open(capture, "rb") as file:
        blocks = file.read()
    packets = []
    at = 0
    while at + 12 <= len(blocks):
        kind, length = struct.unpack_from("<II", blocks, at)
        if kind == 6:
            captured = struct.unpack_from("<I", blocks, at + 20)[0]
            packets.append(blocks[at + 28:at + 28 + captured])
        at += max(length, 12)
    return packets


def in_plain_lua(lua54, lua, packets_path, mode):
    """Each packet's Info column, decode's lines and notes, from
    plain_lua.lua: a list of (info, lines, notes)."""
    done = subprocess.run([lua54, PLAIN_LUA, lua, mode, packets_path], capture_output=True,
                          text=True, timeout=60)
    check(done.returncode == 0 and not done.stderr,
          f"{lua54} {mode}: exit {done.returncode}: {done.stderr}")
    shown = []
    for line in done.stdout.splitlines():
        if not line.startswith("  "):
            shown.append((line, [], collections.Counter()))
        elif line.startswith("  decoded ") and shown:
            shown[-1][1].append(line[len("  decoded "):])
        elif line.startswith("  note ") and shown:
            shown[-1][2][line[len("  note "):]] += 1
    return shown


def without_tree(tshark_program, lua, capture):
    """The Info column of each packet and the dissector's expert notes, as
    tshark gives them when it builds no tree: the listing alone, and the
    expert tap."""
    read = [tshark_program, "-X", f"lua_script:{lua}", "-r", capture]
    code, out, errors = tshark(read + ["-o", 'gui.column.format:"Info","%i"'])
    check(code == 0 and not errors, f"tshark, the listing: exit {code}: {errors}")
    info = out.splitlines()
    code, out, errors = tshark(read + ["-q", "-z", "expert"])
    check(code == 0 and not errors, f"tshark -z expert: exit {code}: {errors}")
    notes = collections.Counter()
    for line in out.splitlines():
        expert = EXPERT_LINE.match(line)
        if expert and expert.group(2) == "NFCINIT":
            notes[expert.group(3)] += int(expert.group(1))
    return info, notes


def main():
    lua, cases, tshark_program, lua54 = sys.argv[1:5]
    command = sys.argv[5:]
    work = tempfile.mkdtemp(prefix="nfcinit-dissector-")
    try:
        return check_in(work, lua, cases, tshark_program, lua54, command)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_in(work, lua, cases, tshark_program, lua54, command):
    # Each run of nfcinit, tshark or Lua is a process of its own: they run
    # side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        return check_with(pool, work, lua, cases, tshark_program, lua54, command)


def check_with(pool, work, lua, cases, tshark_program, lua54, command):
    sessions = [(f"{case} against {module}",
                 "; ".join(s for s in [module_settings, case_settings] if s))
                for module, module_settings in session_entries(cases, "module")
                for case, case_settings in session_entries(cases, "case")]
    sessions.append((LOST_DEP_REQ_REPLY, LOST_DEP_REQ_REPLY))
    traced = pool.map(lambda session: run(command + ["--trace", "session"], session[1]), sessions)
    trace = ""
    for (name, _), (code, out, err) in zip(sessions, traced):
        check("nfcinit-trace 1" in out, f"{name}: no trace: {err}")
        trace += out
    trace += MALFORMED
    trace_path = os.path.join(work, "all.trace")
    with open(trace_path, "w", newline="\n") as file:
        file.write(trace)
    capture = os.path.join(work, "all.pcapng")
    code, _, err = run(command + ["trace", "pcapng", trace_path, capture])
    if not check(code == 0, f"trace pcapng: exit {code}: {err}"):
        print("\n".join(failures), file=sys.stderr)
        return 1

    crafted = os.path.join(work, "crafted.pcapng")
    crafted_capture(crafted)
    arguments = [tshark_program, "-X", f"lua_script:{lua}", "-r", capture, "-T", "fields",
                 "-E", "separator=\t", "-E", f"aggregator={SEPARATOR}", "-E", "occurrence=a"]
    for field in FIELDS:
        arguments += ["-e", field]
    found = records(trace)
    fields_run = pool.submit(tshark, arguments)
    decode_run = pool.submit(decode_all, command, found)
    filter_runs = [pool.submit(filtered, tshark_program, lua, capture, display_filter)
                   for display_filter, _ in FILTERS]
    light_run = pool.submit(without_tree, tshark_program, lua, capture)
    crafted_run = pool.submit(tshark, [tshark_program, "-X", f"lua_script:{lua}", "-r", crafted,
                                       "-T", "fields", "-E", "separator=\t", "-e",
                                       "_ws.expert.message", "-e", "_ws.expert.group", "-e",
                                       "nfcinit.command"])
    crafted_light_run = pool.submit(without_tree, tshark_program, lua, crafted)
    packets_path = os.path.join(work, "packets.hex")
    with open(packets_path, "w") as file:
        file.writelines(packet.hex() + "\n" for packet in packets_of(capture))
    plain_runs = {mode: pool.submit(in_plain_lua, lua54, lua, packets_path, mode)
                  for mode in ("full", "light")}

    code, out, errors = fields_run.result()
    check(code == 0 and not errors, f"tshark: exit {code}: {errors}")
    packets = [dict(zip(FIELDS, line.split("\t"))) for line in out.splitlines()]
    check(len(packets) == len(found), f"{len(packets)} packets for {len(found)} records")
    decoded = decode_run.result()
    answered = answered_commands(found, decoded)
    expert_notes = collections.Counter()
    for number, (packet, record, lines, answers) in enumerate(
            zip(packets, found, decoded, answered), 1):
        where = f"packet {number} (trace line {record['line']})"
        values = lambda field: values_of(packet, field)
        check(values("nfcinit.decoded") == lines,
              f"{where}: decoded {values('nfcinit.decoded')}, decode gives {lines}")
        send = record["call"] == "send"
        check(packet["nfcinit.record.call"] == ("0" if send else "1"), f"{where}: call")
        check(packet["frame.p2p_dir"] == ("0" if send else "1"), f"{where}: direction")
        for field, value in [("shown", SHOWN.index(record["shown"])), ("line", record["line"]),
                             ("thread", record["thread"]), ("handle", record["handle"]),
                             ("length" if send else "maximum", record["size"]),
                             ("wait", record["wait"]), ("result", record["result"])]:
            check(packet[f"nfcinit.record.{field}"] == str(value),
                  f"{where}: {field} {packet[f'nfcinit.record.{field}']}, the record has {value}")
        epoch = DATE_EPOCH if record["line"] > len(trace.split("\n")) - MALFORMED.count("\n") \
            else 0
        check(abs(float(packet["frame.time_epoch"]) - (epoch + record["t"] / 1e6)) < 1e-6,
              f"{where}: time {packet['frame.time_epoch']}, t={record['t']}")
        comments = values("frame.comment")
        notes = record["indented"][len(lines):]
        failed = record["result"] < 0 or (send and record["result"] != record["size"])
        check(comments[len(comments) - len(notes):] == notes,
              f"{where}: comments {comments}, notes {notes}")
        check(failed == (len(comments) > len(notes) and "fail" in comments[0] or
                         (send and "took" in comments[0] if comments else False)),
              f"{where}: failed {failed}, comments {comments}")
        check(packet["nfcinit.record.answers"] == answers,
              f"{where}: answers {packet['nfcinit.record.answers']!r}, not {answers!r}")
        for field, value in expected_fields(record, lines, answers).items():
            shown = packet.get(field, "")
            if field == "nfcinit.command" and not record["bytes"]:
                # Without a reply, the command the receive answers.
                check(shown == value, f"{where}: {field} {shown!r}, it answers {value!r}")
            elif field in ("nfcinit.command", "nfcinit.status.meaning"):
                check(shown == value, f"{where}: {field} {shown!r}, decode gives {value!r}")
            elif field in ("nfcinit.data", "nfcinit.identifier"):
                check((shown.replace(":", "").replace(" ", "") or None) == value,
                      f"{where}: {field} {shown!r}, decode gives {value!r}")
            elif field == "nfcinit.length":
                check((int(shown) if shown else None) == value,
                      f"{where}: {field} {shown!r}, decode gives {value!r}")
            elif field == "nfcinit.status":
                # In decimal, as the operations return it; hex beside it in
                # the Info column.
                check(shown == ("" if value is None else str(value)),
                      f"{where}: {field} {shown!r}, decode gives {value!r}")
                check(value is None or f", status {value} (0x{value:02x})" in packet["_ws.col.Info"],
                      f"{where}: Info {packet['_ws.col.Info']!r}, status {value}")
            else:
                check((byte_value(shown.split(SEPARATOR)[0]) if shown else None) == value,
                      f"{where}: {field} {shown!r}, decode gives {value!r}")
        messages = values("_ws.expert.message")
        notes_here = collections.Counter(message for message, group in
                                         zip(messages, values("_ws.expert.group"))
                                         if group != COMMENT_GROUP)
        expert_notes.update(notes_here)
        packet["notes"] = notes_here
        # What decode says of a frame that does not hold together.
        malformed = any(re.search(r"\(malformed|^length byte says|too short (for a command|to carry)|"
                                  r"^\d+ bytes; |^unknown command|^empty ", line) for line in lines)
        check((MALFORMED_GROUP in values("_ws.expert.group")) == malformed,
              f"{where}: malformed {malformed}, expert {messages}")
        check(not any("Lua Error" in m or "cannot be decoded" in m for m in messages),
              f"{where}: {messages}")

    info, light_notes = light_run.result()
    check(info == [packet["_ws.col.Info"] for packet in packets],
          "without a tree, another Info column: " + "; ".join(
              f"packet {number}: {light!r}, with a tree {packet['_ws.col.Info']!r}"
              for number, (light, packet) in enumerate(zip(info, packets), 1)
              if light != packet["_ws.col.Info"]))
    check(light_notes == expert_notes, f"without a tree, other expert notes: "
          f"{light_notes - expert_notes}, missing {expert_notes - light_notes}")

    for mode, plain_run in plain_runs.items():
        shown = plain_run.result()
        check(len(shown) == len(packets), f"Lua 5.4 {mode}: {len(shown)} packets")
        for number, (packet, (info, lines, notes)) in enumerate(zip(packets, shown), 1):
            want = (packet["_ws.col.Info"], values_of(packet, "nfcinit.decoded")
                    if mode == "full" else [], packet["notes"])
            check((info, lines, notes) == want,
                  f"Lua 5.4 {mode}, packet {number}: {(info, lines, notes)}, tshark {want}")

    for (display_filter, wanted), filter_run in zip(FILTERS, filter_runs):
        found = filter_run.result()
        want = [number for number, packet in enumerate(packets, 1) if wanted(packet)]
        check(found == want and want, f"-Y '{display_filter}': packets {found}, not {want}")

    code, out, errors = crafted_run.result()
    check(code == 0 and not errors, f"crafted capture: tshark exit {code}: {errors}")
    lines = out.splitlines()
    check(len(lines) == len(CRAFTED), f"crafted capture: {len(lines)} packets, not {len(CRAFTED)}")
    for number, (line, (_, malformed, operation)) in enumerate(zip(lines, CRAFTED), 1):
        messages, groups, shown_command = line.split("\t")
        check("Lua Error" not in messages and "cannot be decoded" not in messages,
              f"crafted packet {number}: {line}")
        check((MALFORMED_GROUP in groups) == malformed,
              f"crafted packet {number}: malformed {malformed}: {line!r}")
        check(shown_command == operation, f"crafted packet {number}: command {shown_command!r}")
    info, light_notes = crafted_light_run.result()
    check(len(info) == len(CRAFTED) and not any("cannot be decoded" in note or "Lua Error" in note
                                                for note in light_notes),
          f"crafted capture without a tree: {info}, {light_notes}")

    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(packets)} packets checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
