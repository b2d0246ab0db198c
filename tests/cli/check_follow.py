#!/usr/bin/env python3
"""nfcinit trace follow against traced sessions as they run: the records of
a session still running are on its standard output before the session
ends, a truncated file and a new session are followed on, Ctrl-C ends it
with exit 0 and nothing lost; what it printed is what trace json (with
--json) of the files gives, or the trace's own lines (without the host's).

    check_follow.py NFCINIT
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


class Lines:
    """A process's standard output, line by line, each with when it came."""

    def __init__(self, process):
        self.lines = []
        self.thread = threading.Thread(target=self.read, args=(process.stdout,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            self.lines.append((time.monotonic(), line))

    def wait_for(self, count, seconds=30):
        deadline = time.monotonic() + seconds
        while len(self.lines) < count and time.monotonic() < deadline:
            time.sleep(0.01)
        return len(self.lines) >= count


def traced_session(nfcinit, trace, settings, words, mode="ab"):
    environment = dict(os.environ, NFCINIT_SIM="trace;" + settings)
    with open(trace, mode) as stream:
        subprocess.run([nfcinit] + words, stderr=stream, stdout=subprocess.DEVNULL,
                       env=environment, timeout=60)
    return time.monotonic()


def trace_json(nfcinit, trace, work):
    out = os.path.join(work, "expected.jsonl")
    subprocess.run([nfcinit, "trace", "json", trace, out], check=True, timeout=60)
    with open(out, "rb") as file:
        return file.read().splitlines(keepends=True)


def follow(nfcinit, trace, *options):
    process = subprocess.Popen([nfcinit, "trace", "follow", trace] + list(options),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return process, Lines(process)


def stop(process, lines, what):
    process.send_signal(signal.SIGINT)
    check(process.wait(timeout=30) == 0, f"{what}: exit {process.returncode}")
    lines.thread.join(timeout=10)
    return [line for _, line in lines.lines], process.stderr.read().decode()


def check_json(nfcinit, work):
    trace = os.path.join(work, "followed.trace")
    process, lines = follow(nfcinit, trace, "--json")
    try:
        time.sleep(0.3)  # not there yet
        ended = traced_session(nfcinit, trace, "delay=60", ["session"])
        # The format's line, the session's, then the records as they came.
        check(len(lines.lines) > 2 and lines.lines[2][0] < ended,
              "--json: no record was printed while the session ran")
        check(lines.wait_for(1 + 1 + 14), f"--json: {len(lines.lines)} lines of the session")
        first = trace_json(nfcinit, trace, work)
        traced_session(nfcinit, trace, "", ["dsl"], mode="wb")
        check(lines.wait_for(len(first) + 1 + 2), "--json: the truncated trace's records")
        # Ctrl-C right after a new session: it still comes.
        traced_session(nfcinit, trace, "", ["wup"])
        printed, errors = stop(process, lines, "--json")
        second = trace_json(nfcinit, trace, work)
        check(printed == first + second[1:], "--json: the lines printed are not those of trace "
              f"json of the files: {printed} against {first + second[1:]}")
        check(errors == f"nfcinit: trace follow: waiting for {trace} to be made\n"
                        f"nfcinit: trace follow: {trace} was truncated; reading it again from "
                        "its start\n", f"--json: standard error {errors!r}")
    finally:
        if process.poll() is None:
            process.kill()


def check_text(nfcinit, work):
    trace = os.path.join(work, "text.trace")
    traced_session(nfcinit, trace, "reply=none@2", ["session"])
    process, lines = follow(nfcinit, trace)
    try:
        # The trace's lines, without the host's own ("nfcinit: session stopped ...").
        trace_lines = (b">>>", b"<<<", b"    ", b"send ", b"recv ", b"nfcinit-trace ")
        with open(trace, "rb") as file:
            recorded = [line for line in file.read().splitlines(keepends=True)
                        if line.startswith(trace_lines)]
        check(lines.wait_for(len(recorded)), f"text: {len(lines.lines)} lines")
        printed, errors = stop(process, lines, "text")
        check(printed == recorded, f"text: printed {printed}, the trace holds {recorded}")
        check(errors == "", f"text: standard error {errors!r}")
    finally:
        if process.poll() is None:
            process.kill()


def main():
    nfcinit = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="nfcinit-follow-") as work:
        check_json(nfcinit, work)
        check_text(nfcinit, work)
    for failure in failures:
        print("FAILED:", failure)
    print(f"trace follow: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
