#!/usr/bin/env python3
"""The Wireshark dissector (devtools/wireshark/nfcinit.lua) in tshark, on
the capture of the trace subcommands' bench (bench/trace_throughput.py: the
session's operations over and over, 560 000 records): packets a second
read with it and without it, in one run.  The listing (tshark -r, as a user
reads a capture, and Wireshark its first pass) must take at most 4 times
as long with the dissector; rounds alternate the two, and the ratio is the
median of the rounds', with their range.  Every field is decoded where
something looks at it: the whole tree (tshark -V) and a display filter are
timed too, once, without a target.  Prints a Markdown table and a line
saying whether the target was met.

    dissector_throughput.py NFCINIT TSHARK LUA_SCRIPT WORK_FOLDER
"""
import os
import statistics
import subprocess
import sys
import time

from trace_throughput import OPERATIONS, REPETITIONS

RATIO_TARGET = 4.0
ROUNDS = 5
FILTER = 'nfcinit.command == "DEP_REQ" && nfcinit.record.result < 0'


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    nfcinit, tshark, lua, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "operations.txt")
    trace = os.path.join(work, "long.trace")
    capture = os.path.join(work, "long.pcapng")
    with open(script, "w") as file:
        file.write(OPERATIONS * REPETITIONS)
    with open(trace, "wb") as file:
        subprocess.run([nfcinit, "--trace", "run", script], stdout=file, check=True)
    subprocess.run([nfcinit, "trace", "pcapng", trace, capture], check=True)
    packets = sum(1 for line in open(trace, "rb") if line.startswith((b"send ", b"recv ")))
    without = [tshark, "-r", capture]
    with_it = [tshark, "-X", f"lua_script:{lua}", "-r", capture]
    load = os.getloadavg()

    bare, dissected, ratios = [], [], []
    for _ in range(ROUNDS):
        bare.append(seconds(without))
        dissected.append(seconds(with_it))
        ratios.append(dissected[-1] / bare[-1])
    bare_tree = seconds(without + ["-V"])
    tree = seconds(with_it + ["-V"])
    filtered = seconds(with_it + ["-Y", FILTER])

    def rate(time_taken):
        return f"{packets / time_taken / 1000:.0f}k"

    ratio = statistics.median(ratios)
    met = ratio <= RATIO_TARGET
    print(f"{packets} packets ({os.path.getsize(capture) / 1e6:.1f} MB capture of a "
          f"{os.path.getsize(trace) / 1e6:.1f} MB trace); load average "
          f"{load[0]:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
    print()
    print("| tshark reads | without s | with s | without packets/s | with packets/s | ratio | "
          "target |")
    print("|---|---:|---:|---:|---:|---:|---|")
    print(f"| the listing (-r), median of {ROUNDS} | {statistics.median(bare):.2f} | "
          f"{statistics.median(dissected):.2f} | {rate(statistics.median(bare))} | "
          f"{rate(statistics.median(dissected))} | {ratio:.2f} "
          f"({min(ratios):.2f}-{max(ratios):.2f}) | <= {RATIO_TARGET:.0f} "
          f"{'met' if met else 'MISSED'} |")
    print(f"| the whole tree (-V), once | {bare_tree:.2f} | {tree:.2f} | {rate(bare_tree)} | "
          f"{rate(tree)} | {tree / bare_tree:.2f} | none |")
    print(f"| the filter -Y '{FILTER}', once | | {filtered:.2f} | | {rate(filtered)} | | none |")
    print()
    if met:
        print("wireshark dissector: every target met")
    else:
        print(f"wireshark dissector: targets MISSED: the listing at {ratio:.2f} times "
              f"(target {RATIO_TARGET:.0f})")
    for path in [script, trace, capture]:
        os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
