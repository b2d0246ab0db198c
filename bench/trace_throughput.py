#!/usr/bin/env python3
"""The trace subcommands on traces of hundreds of megabytes: each must
stream, its peak memory under 64 MiB whatever the trace's size, and read at
least 100 MB of trace text a second.  A trace of at least 100 MB is made
with nfcinit --trace run (the session's operations, over and over), and
one three times as long by appending it twice more (three sessions); each
subcommand runs on both, best of five runs for the time, the largest peak
of them for memory.  Prints a Markdown table and a line saying whether
every target was met.

    trace_throughput.py NFCINIT WORK_FOLDER
"""
import os
import subprocess
import sys
import time

OPERATIONS = """find-target 0 0 0 0 0 0 0 0 01 02
target
dep 0 0x11 0x22 aa bb cc
dsl
wup
dep 1 0 0 dd
rls 0 0
"""
REPETITIONS = 40000  # 560 000 records, over 100 MB of trace
MEMORY_TARGET = 64 * 1024 * 1024
SPEED_TARGET = 100e6  # bytes of trace text a second
RUNS = 5


def peak_of(command):
    """Wall time and peak resident memory of one run, as GNU time measures
    it (from its own small process: a child of Python would count Python's
    memory too, which the child holds until it starts nfcinit)."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    return done.returncode, elapsed, int(done.stderr.split()[-1]) * 1024


def main():
    nfcinit, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "operations.txt")
    with open(script, "w") as file:
        file.write(OPERATIONS * REPETITIONS)
    trace = os.path.join(work, "long.trace")
    with open(trace, "wb") as file:
        subprocess.run([nfcinit, "--trace", "run", script], stdout=file, check=True)
    longer = os.path.join(work, "longer.trace")
    with open(trace, "rb") as source, open(longer, "wb") as file:
        text = source.read()
        for _ in range(3):
            file.write(text)
    del text

    print("| subcommand | trace MB | records | best s | MB/s | peak MiB | targets |")
    print("|---|---:|---:|---:|---:|---:|---|")
    missed = []
    records = sum(1 for line in open(trace, "rb") if line.startswith((b"send ", b"recv ")))
    for path, count in [(trace, records), (longer, 3 * records)]:
        size = os.path.getsize(path)
        for name, arguments in [("pcapng", [path, os.path.join(work, "out.pcapng")]),
                                ("stats", [path]),
                                ("stats --json", [path, "--json"]),
                                ("redact", [path, os.path.join(work, "out.trace")])]:
            command = [nfcinit, "trace"] + name.split()[:1] + arguments + name.split()[1:]
            best, peak = None, 0
            for _ in range(RUNS):
                code, elapsed, memory = peak_of(command)
                if code != 0:
                    print(f"trace {name}: exit {code}", file=sys.stderr)
                    return 1
                best = elapsed if best is None else min(best, elapsed)
                peak = max(peak, memory)
            speed = size / best
            met = speed >= SPEED_TARGET and peak < MEMORY_TARGET
            if not met:
                missed.append(f"trace {name} on {size / 1e6:.0f} MB")
            print(f"| trace {name} | {size / 1e6:.1f} | {count} | {best:.2f} | {speed / 1e6:.0f} | "
                  f"{peak / 2**20:.1f} | >= 100 MB/s, < 64 MiB {'met' if met else 'MISSED'} |")
    print()
    if missed:
        print("trace subcommands: targets MISSED: " + ", ".join(missed))
    else:
        print("trace subcommands: every target met")
    for name in ["operations.txt", "long.trace", "longer.trace", "out.pcapng", "out.trace"]:
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
