#!/usr/bin/env python3
"""The text of a capture of nfcinit trace pcapng, as tshark shows it.

A trace as the tracer writes it on a Western Windows: its header names code
page 1252, in which its paths are written ("caf\\xe9"), and a record carries
a note in it.  tshark must show each as "café": the interface's
description, and the packet's comment.

    check_text.py TSHARK NFCINIT...
NFCINIT is the command that runs nfcinit (e.g. wine nfcinit.exe).
"""
import os
import shutil
import subprocess
import sys
import tempfile

TRACE = (b"nfcinit-trace 1\n"
         b"header code-page 1252\n"
         b"header host C:\\caf\xe9\\host.exe\n"
         b"send t=1 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n"
         b">>> 03 21 07\n"
         b"    DSL_REQ: length 3, group 21, code 07\n"
         b"    caf\xe9\n")
WANTED = "(line 1): code-page 1252, host C:\\café\\host.exe\tcafé"


def main():
    tshark, command = sys.argv[1], sys.argv[2:]
    work = tempfile.mkdtemp(prefix="nfcinit-text-")
    try:
        trace = os.path.join(work, "cafe.trace")
        capture = os.path.join(work, "cafe.pcapng")
        with open(trace, "wb") as file:
            file.write(TRACE)
        done = subprocess.run(command + ["trace", "pcapng", trace, capture], capture_output=True,
                              timeout=120)
        if done.returncode != 0:
            print(f"trace pcapng: exit {done.returncode}: {done.stderr!r}", file=sys.stderr)
            return 1
        shown = subprocess.run([tshark, "-r", capture, "-T", "fields", "-e",
                                "frame.interface_description", "-e", "frame.comment"],
                               capture_output=True, timeout=120)
        text = shown.stdout.decode("utf-8", errors="replace").rstrip("\n")
        if shown.returncode != 0 or not text.endswith(WANTED):
            print(f"tshark (exit {shown.returncode}) shows {text!r}, not ...{WANTED!r}",
                  file=sys.stderr)
            return 1
        print(text)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
