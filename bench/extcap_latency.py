#!/usr/bin/env python3
"""How long a record takes from the trace file to tshark, through nfcinit's
extcap capture interface.  Each record is appended as the tracer appends it
(one write, CR LF line ends); its latency runs from the end of that write
to the moment its packet comes out, three ways, in one run:

  - nfcinit's own share: its packet read straight from nfcinit --capture's
    pipe (the time from the write to the packet's last byte);
  - the whole way: the moment tshark prints its packet (tshark -l, a line a
    packet), tshark driving nfcinit as Wireshark does when its global
    extcap folder can be written (a copy there under a name of this run's
    own, removed after), else reading nfcinit --capture's pipe;
  - the baseline of that: the same packets written straight into a pipe
    that tshark reads, no trace and no nfcinit: what tshark and its dumpcap
    take by themselves (dumpcap hands packets on twice a second).

Records come 40 to 60 ms apart, so that they fall at every point of
nfcinit's 10 ms polls.  Prints a Markdown table (min, p50, p90, max of
each) and a line saying whether the targets were met: nfcinit's own share
at most 25 ms at p50 and 40 ms at p90 (two polls, and what a loaded
machine adds).

    extcap_latency.py TSHARK NFCINIT WORK_FOLDER [RECORDS]
"""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import uuid

P50_TARGET_MS = 25
P90_TARGET_MS = 40


def record(number):
    return (f"send t={number * 50000} thread=1 handle=0 length=3 wait=500 result=3 shown=frame\r\n"
            ">>> 03 21 07\r\n    DSL_REQ: length 3, group 21, code 07\r\n").encode()


def block(kind, body):
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", kind, len(body) + 12) + body + struct.pack("<I", len(body) + 12)


def packet(number):
    data = bytes([1, 0, 0, 0]) + struct.pack(">IIiIii", number, 1, 0, 3, 500, 3) + b"\x03\x21\x07"
    return block(6, struct.pack("<IIIII", 0, 0, number, len(data), len(data)) + data)


class Printed:
    """When tshark printed each packet line."""

    def __init__(self, process):
        self.times = []
        self.started = threading.Event()
        threading.Thread(target=self.read, args=(process.stdout,), daemon=True).start()
        threading.Thread(target=self.read_errors, args=(process.stderr,), daemon=True).start()

    def read(self, stream):
        for line in stream:
            if line.strip():
                self.times.append(time.monotonic())

    def read_errors(self, stream):
        for line in stream:
            if b"Capture started" in line:
                self.started.set()

    def wait_for(self, count, seconds=30):
        deadline = time.monotonic() + seconds
        while len(self.times) < count and time.monotonic() < deadline:
            time.sleep(0.005)
        return len(self.times) >= count


def measure(records, start_reader, write):
    """Starts the reader, waits for its capture, writes each record with
    write(number), and gives the latency of each in ms."""
    reader, cleanup = start_reader()
    printed = Printed(reader)
    try:
        if not printed.started.wait(timeout=60):
            raise RuntimeError("tshark did not start its capture")
        time.sleep(0.5)
        written = []
        for number in range(records):
            write(number)
            written.append(time.monotonic())
            time.sleep(random.uniform(0.040, 0.060))
        if not printed.wait_for(records):
            raise RuntimeError(f"tshark printed {len(printed.times)} of {records} packets")
        return [(seen - wrote) * 1000 for wrote, seen in zip(written, printed.times)]
    finally:
        if reader.poll() is None:
            reader.terminate()
            reader.wait(timeout=30)
        cleanup()


def through_nfcinit(tshark, nfcinit, work, records):
    trace = os.path.join(work, "latency.trace")
    folder = None
    found = re.search(r"^Extcap path:\s*(.+?)\s*$", subprocess.run(
        [tshark, "-G", "folders"], capture_output=True, text=True).stdout, re.M)
    if found and os.access(found.group(1), os.W_OK):
        folder = found.group(1)

    def start_reader():
        if folder:
            name = "nfcinit-bench-" + uuid.uuid4().hex[:12]
            installed = os.path.join(folder, name)
            shutil.copy2(nfcinit, installed + ".part")
            os.rename(installed + ".part", installed)
            reader = subprocess.Popen([tshark, "-i", name, "-l"], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE,
                                      env=dict(os.environ, NFCINIT_TRACE_FILE=trace))
            return reader, lambda: os.remove(installed)
        fifo = os.path.join(work, "nfcinit.fifo")
        os.mkfifo(fifo)
        extcap = subprocess.Popen([nfcinit, "--capture", "--extcap-interface", "nfcinit",
                                   "--fifo", fifo, "--trace-file", trace])
        reader = subprocess.Popen([tshark, "-i", fifo, "-l"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)

        def stop():
            extcap.terminate()
            extcap.wait(timeout=30)
        return reader, stop

    with open(trace, "wb") as file:
        file.write(b"nfcinit-trace 1\r\n")

    def write(number):
        descriptor = os.open(trace, os.O_WRONLY | os.O_APPEND)
        os.write(descriptor, record(number))
        os.close(descriptor)

    latencies = measure(records, start_reader, write)
    return latencies, "tshark -i through its extcap folder" if folder else \
        "tshark reading nfcinit --capture's pipe"


def own_part(nfcinit, work, records):
    """nfcinit --capture's pipe read here: when each packet's last byte came."""
    trace = os.path.join(work, "own.trace")
    fifo = os.path.join(work, "own.fifo")
    os.mkfifo(fifo)
    with open(trace, "wb") as file:
        file.write(b"nfcinit-trace 1\r\n")
    extcap = subprocess.Popen([nfcinit, "--capture", "--extcap-interface", "nfcinit", "--fifo",
                               fifo, "--trace-file", trace])
    pipe = os.open(fifo, os.O_RDONLY)
    packets = []

    def read():
        pending = b""
        while True:
            chunk = os.read(pipe, 65536)
            if not chunk:
                return
            pending += chunk
            while len(pending) >= 8 and len(pending) >= struct.unpack_from("<I", pending, 4)[0]:
                kind, length = struct.unpack_from("<II", pending)
                if kind == 6:
                    packets.append(time.monotonic())
                pending = pending[length:]
    reading = threading.Thread(target=read, daemon=True)
    reading.start()
    try:
        time.sleep(0.3)
        written = []
        for number in range(records):
            descriptor = os.open(trace, os.O_WRONLY | os.O_APPEND)
            os.write(descriptor, record(number))
            os.close(descriptor)
            written.append(time.monotonic())
            time.sleep(random.uniform(0.040, 0.060))
        deadline = time.monotonic() + 30
        while len(packets) < records and time.monotonic() < deadline:
            time.sleep(0.005)
        if len(packets) < records:
            raise RuntimeError(f"{len(packets)} of {records} packets came out of nfcinit's pipe")
        return [(seen - wrote) * 1000 for wrote, seen in zip(written, packets)]
    finally:
        extcap.terminate()
        extcap.wait(timeout=30)
        reading.join(timeout=10)
        os.close(pipe)


def straight_pipe(tshark, work, records):
    fifo = os.path.join(work, "straight.fifo")
    os.mkfifo(fifo)
    stream = {}

    def start_reader():
        reader = subprocess.Popen([tshark, "-i", fifo, "-l"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        stream["pipe"] = open(fifo, "wb", buffering=0)
        stream["pipe"].write(block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1)) +
                             block(1, struct.pack("<HHI", 147, 0, 0)))
        return reader, lambda: stream["pipe"].close()

    return measure(records, start_reader, lambda number: stream["pipe"].write(packet(number)))


def summary(latencies):
    ordered = sorted(latencies)

    def rank(share):
        return ordered[min(len(ordered) - 1, int(share * len(ordered)))]
    return ordered[0], rank(0.5), rank(0.9), ordered[-1]


def main():
    tshark, nfcinit, work = sys.argv[1:4]
    records = int(sys.argv[4]) if len(sys.argv) > 4 else 60
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    load = os.getloadavg()
    own = summary(own_part(nfcinit, work, records))
    latencies, how = through_nfcinit(tshark, nfcinit, work, records)
    baseline = straight_pipe(tshark, work, records)
    print(f"{records} records each way, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} "
          f"on {os.cpu_count()} processors; the whole way: {how}")
    print()
    print("| from the record's write to | min ms | p50 ms | p90 ms | max ms |")
    print("|---|---:|---:|---:|---:|")
    for name, figures in [("its packet out of nfcinit's pipe (nfcinit's own share)", own),
                          ("its packet printed by tshark (the whole way)", summary(latencies)),
                          ("baseline: a packet written straight into tshark's pipe, printed",
                           summary(baseline))]:
        print(f"| {name} | " + " | ".join(f"{value:.1f}" for value in figures) + " |")
    print()
    missed = []
    if own[1] > P50_TARGET_MS:
        missed.append(f"p50 {own[1]:.1f} ms (target {P50_TARGET_MS})")
    if own[2] > P90_TARGET_MS:
        missed.append(f"p90 {own[2]:.1f} ms (target {P90_TARGET_MS})")
    print(f"extcap latency: nfcinit's own share {own[1]:.1f} ms at p50, {own[2]:.1f} ms at p90; " +
          ("every target met" if not missed else "targets MISSED: " + "; ".join(missed)))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
