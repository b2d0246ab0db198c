#!/usr/bin/env python3
"""nfcinit as a Wireshark extcap capture interface, driven as Wireshark
drives it.

    check_extcap.py TSHARK NFCINIT...          natively
    check_extcap.py --queries NFCINIT...       the three queries alone (under Wine)

NFCINIT is the command that runs nfcinit (e.g. wine nfcinit.exe).

Natively:
  - the queries, read as Wireshark reads extcap sentences;
  - tshark reads the pipe nfcinit --capture writes while traced sessions
    run: the trace not there yet, a session whose packets must reach tshark
    before it ends, a second session appended, the file truncated and
    written anew, a last session written just before nfcinit is told to
    stop (SIGTERM), which must still reach tshark; the packets must be
    those of trace pcapng of the files, packet for packet;
  - where tshark's global extcap folder can be written (tshark 4.0 looks
    nowhere else), a copy of nfcinit under a name of its own is put there
    for the test alone: tshark -D must list it, and tshark -i must capture a
    traced session from it, as trace pcapng makes it.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

failures = []
# What tshark says on standard error whatever happens.
TSHARK_CHATTER = re.compile(r"Running as user|Capturing on|Capture started|File: |^tshark: $|"
                            r"packets? captured|^\s*$")
SESSION_RECORDS = 14  # nfcinit session: seven exchanges


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def sentences(text):
    """Extcap sentences as Wireshark's parser reads them: a keyword, then
    {name=value} pairs."""
    found = []
    for line in text.splitlines():
        keyword = re.match(r"^[\t ]*(arg|value|interface|extcap|dlt|control)(?=[\t ]+\{)", line)
        if not keyword:
            continue
        pairs = dict(re.findall(r"\{([a-zA-Z_-]*?)=(.*?)\}(?=\{|$|\s)", line))
        found.append((keyword.group(1), pairs))
    return found


def check_queries(nfcinit, interface, trace_file):
    environment = dict(os.environ, NFCINIT_TRACE_FILE=trace_file)

    def query(*arguments):
        done = subprocess.run(nfcinit + list(arguments), capture_output=True, env=environment,
                              timeout=60)
        check(done.returncode == 0, f"{arguments}: exit {done.returncode}: {done.stderr!r}")
        check(b"\r" not in done.stdout, f"{arguments}: CR in the sentences")
        return sentences(done.stdout.decode("utf-8"))

    listed = query("--extcap-interfaces", "--extcap-version=4.0")
    check([kind for kind, _ in listed] == ["extcap", "interface"], f"interfaces: {listed}")
    check(listed[1][1].get("value") == interface, f"interface value: {listed}")
    dlts = query("--extcap-dlts", "--extcap-interface", interface)
    check(dlts == [("dlt", {"number": "147", "name": "USER0",
                            "display": "nfcinit trace records (LINKTYPE_USER0)"})],
          f"dlts: {dlts}")
    config = query("--extcap-config", "--extcap-interface", interface)
    arguments = {pairs.get("call"): pairs for kind, pairs in config if kind == "arg"}
    check(arguments.get("--trace-file", {}).get("default") == trace_file and
          arguments["--trace-file"].get("type") == "fileselect", f"config: {config}")
    check(arguments.get("--new", {}).get("type") == "boolflag", f"config: {config}")
    other = subprocess.run(nfcinit + ["--extcap-dlts", "--extcap-interface", "other"],
                           capture_output=True, timeout=60)
    check(other.returncode == 3 and b"no interface \"other\"" in other.stderr,
          f"another interface: {other.returncode} {other.stderr!r}")


def blocks(data):
    at = 0
    while at + 12 <= len(data):
        kind, length = struct.unpack_from("<II", data, at)
        yield kind, data[at + 8:at + length - 4]
        at += length


def options(body):
    found = []
    at = 0
    while at + 4 <= len(body):
        code, length = struct.unpack_from("<HH", body, at)
        if code == 0:
            break
        found.append((code, body[at + 4:at + 4 + length]))
        at += 4 + (length + 3) // 4 * 4
    return found


def packets(path):
    """Each packet of a capture with what it says of itself: its interface's
    link type and description, time, lengths, data, flags and comments."""
    with open(path, "rb") as capture:
        data = capture.read()
    interfaces = []
    found = []
    for kind, body in blocks(data):
        if kind == 1:
            described = dict(options(body[8:]))
            interfaces.append((struct.unpack_from("<H", body)[0], described.get(3, b"")))
        elif kind == 6:
            interface, high, low, captured, original = struct.unpack_from("<IIIII", body)
            packet_options = options(body[20 + (captured + 3) // 4 * 4:])
            found.append({"interface": interfaces[interface], "time": high << 32 | low,
                          "original": original, "data": body[20:20 + captured],
                          "flags": [v for c, v in packet_options if c == 2],
                          "comments": [v for c, v in packet_options if c == 1]})
    return found


def converted(nfcinit, trace, work, name, followed=None):
    """trace pcapng of trace, its interfaces named as those of the trace
    file followed, of which it is a copy."""
    out = os.path.join(work, name + ".pcapng")
    done = subprocess.run(nfcinit + ["trace", "pcapng", trace, out], capture_output=True,
                          timeout=60)
    check(done.returncode == 0, f"trace pcapng {trace}: {done.stderr!r}")
    found = packets(out)
    if followed:
        for packet in found:
            link_type, description = packet["interface"]
            packet["interface"] = (link_type, description.replace(trace.encode(),
                                                                  followed.encode()))
    return found


def compare(live, expected, what):
    check(len(live) == len(expected), f"{what}: {len(live)} packets, trace pcapng has "
                                      f"{len(expected)}")
    for number, (got, want) in enumerate(zip(live, expected), 1):
        if got != want:
            check(False, f"{what}: packet {number} is {got}, trace pcapng has {want}")
            break


class Packet_Lines:
    """tshark's standard output, a line a packet, each with when it came;
    and its standard error, which says when the capture has started."""

    def __init__(self, process):
        self.times = []
        self.errors = b""
        self.started = threading.Event()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(process.stdout,), daemon=True)
        self.thread.start()
        self.error_thread = threading.Thread(target=self.read_errors, args=(process.stderr,),
                                             daemon=True)
        self.error_thread.start()

    def read(self, stream):
        for line in stream:
            if line.strip():
                with self.lock:
                    self.times.append(time.monotonic())

    def read_errors(self, stream):
        for line in stream:
            self.errors += line
            if b"Capture started" in line:
                self.started.set()

    def wait_for_start(self):
        """Until tshark captures, and a little more for its dumpcap to open
        the pipe; a loaded machine may take seconds."""
        check(self.started.wait(timeout=60), "tshark did not start its capture")
        time.sleep(0.3)

    def wait_for(self, count, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with self.lock:
                if len(self.times) >= count:
                    return True
            time.sleep(0.01)
        return False

    def count(self):
        with self.lock:
            return len(self.times)


def traced_session(nfcinit, trace, settings, words, mode="ab"):
    """A session of nfcinit's, its simulated module's trace written to the
    trace file line by line as the records come; (start, end) of it."""
    environment = dict(os.environ, NFCINIT_SIM="trace;" + settings)
    started = time.monotonic()
    with open(trace, mode) as stream:
        subprocess.run(nfcinit + words, stderr=stream, stdout=subprocess.DEVNULL,
                       env=environment, timeout=60)
    return started, time.monotonic()


def tshark_errors(stderr):
    return [line for line in stderr.decode(errors="replace").splitlines()
            if not TSHARK_CHATTER.search(line)]


def check_pipe_capture(tshark, nfcinit, work):
    trace = os.path.join(work, "live.trace")
    fifo = os.path.join(work, "capture.fifo")
    capture = os.path.join(work, "live.pcapng")
    os.mkfifo(fifo)
    extcap = subprocess.Popen(nfcinit + ["--capture", "--extcap-interface", "nfcinit", "--fifo",
                                         fifo, "--trace-file", trace], stderr=subprocess.PIPE)
    reader = subprocess.Popen([tshark, "-i", fifo, "-l", "-P", "-w", capture],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=False)
    lines = Packet_Lines(reader)
    try:
        lines.wait_for_start()  # the trace is not there yet
        # A reply every 150 ms: the session runs for a second.
        _, ended = traced_session(nfcinit, trace, "delay=150", ["session"])
        check(lines.count() > 0 and lines.times[0] < ended,
              "pipe: no packet reached tshark while the session ran")
        check(lines.wait_for(SESSION_RECORDS), f"pipe: {lines.count()} packets of the first "
                                               f"session")
        traced_session(nfcinit, trace, "reply=none@3", ["session"])
        check(lines.wait_for(SESSION_RECORDS + 6), f"pipe: {lines.count()} packets after the "
                                                   f"second session")
        before = os.path.join(work, "before-truncation.trace")
        shutil.copyfile(trace, before)
        traced_session(nfcinit, trace, "", ["dsl"], mode="wb")
        check(lines.wait_for(SESSION_RECORDS + 8), f"pipe: {lines.count()} packets after the "
                                                   f"truncation")
        # Told to stop right after the last session: its records still go.
        traced_session(nfcinit, trace, "", ["wup"])
        extcap.send_signal(signal.SIGTERM)
        check(extcap.wait(timeout=30) == 0, f"pipe: nfcinit --capture ended with "
                                           f"{extcap.returncode}: {extcap.stderr.read()!r}")
        check(reader.wait(timeout=30) == 0, f"pipe: tshark ended with {reader.returncode}")
        lines.thread.join(timeout=10)
        lines.error_thread.join(timeout=10)
        check(tshark_errors(lines.errors) == [], f"pipe: tshark's errors: {lines.errors!r}")
        expected = converted(nfcinit, before, work, "before", trace) + \
            converted(nfcinit, trace, work, "after")
        compare(packets(capture), expected, "pipe")
    finally:
        for process in (extcap, reader):
            if process.poll() is None:
                process.kill()
                process.wait()


def global_extcap_folder(tshark):
    done = subprocess.run([tshark, "-G", "folders"], capture_output=True, text=True, timeout=60)
    found = re.search(r"^Extcap path:\s*(.+?)\s*$", done.stdout, re.M)
    return found.group(1) if found else None


def check_global_folder(tshark, nfcinit_program, nfcinit, work, folder):
    """A copy of nfcinit in tshark's own extcap folder, named for this run
    alone (others may test theirs at the same time), removed again."""
    name = "nfcinit-test-" + uuid.uuid4().hex[:12]
    installed = os.path.join(folder, name)
    staged = installed + ".part"
    trace = os.path.join(work, "global.trace")
    capture = os.path.join(work, "global.pcapng")
    try:
        shutil.copy2(nfcinit_program, staged)
        os.rename(staged, installed)
        listed = subprocess.run([tshark, "-D"], capture_output=True, text=True, timeout=120)
        check(re.search(r"^\d+\. " + re.escape(name) + r" \(nfcinit: a trace file as the tracer "
                        r"writes it\)$", listed.stdout, re.M),
              f"tshark -D does not list {name}: {listed.stdout}")
        environment = dict(os.environ, NFCINIT_TRACE_FILE=trace)
        reader = subprocess.Popen([tshark, "-i", name, "-l", "-P", "-c", str(SESSION_RECORDS),
                                   "-w", capture], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=environment)
        lines = Packet_Lines(reader)
        try:
            lines.wait_for_start()
            _, ended = traced_session(nfcinit, trace, "delay=150", ["session"])
            check(lines.count() > 0 and lines.times[0] < ended,
                  "tshark -i: no packet reached tshark while the session ran")
            check(reader.wait(timeout=60) == 0, f"tshark -i: ended with {reader.returncode}")
            lines.error_thread.join(timeout=10)
            check(tshark_errors(lines.errors) == [], f"tshark -i: errors: {lines.errors!r}")
            compare(packets(capture), converted(nfcinit, trace, work, "global"), "tshark -i")
        finally:
            if reader.poll() is None:
                reader.kill()
                reader.wait()
    finally:
        for path in (staged, installed):
            if os.path.exists(path):
                os.remove(path)


def main():
    if sys.argv[1] == "--queries":
        nfcinit = sys.argv[2:]
        check_queries(nfcinit, "nfcinit", r"C:\traces\app.trace")
    else:
        tshark = sys.argv[1]
        nfcinit = sys.argv[2:]
        work = tempfile.mkdtemp(prefix="nfcinit-extcap-")
        try:
            check_queries(nfcinit, "nfcinit", os.path.join(work, "default.trace"))
            check_pipe_capture(tshark, nfcinit, work)
            folder = global_extcap_folder(tshark)
            if folder and os.access(folder, os.W_OK):
                check_global_folder(tshark, nfcinit[-1], nfcinit, work, folder)
            else:
                print(f"tshark's extcap folder {folder} cannot be written here: tshark -D and "
                      "tshark -i are not tried (CI, as root, tries them)")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure)
    print(f"extcap: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
