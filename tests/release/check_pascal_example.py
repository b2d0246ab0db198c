#!/usr/bin/env python3
"""Builds and runs the SDK's Pascal host as examples/README.md says.

usage: check_pascal_example.py --sdk SDK --free-pascal FOLDER --wine WINE --scratch DIR BITS

Takes, from SDK/examples/README.md's section on the Pascal host, the block
of commands whose fpc builds for BITS (32: -Twin32, 64: -Twin64) and the
output it says the host prints, and runs the commands one by one in DIR,
which sees the unpacked SDK's files as the SDK folder the README means.
The fpc there is the user's Free Pascal set up for Windows targets: that of
FOLDER (scripts/free-pascal), its compilers on PATH and its fpc.cfg; wine is
WINE (the project's scripts/wine-run).  Each command must succeed, and the
last one, the host, must print exactly that output; run again, it must end
with the README's exit codes for a status of the module and for -1.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys

SECTION = re.compile(r"^## [0-9]+\. Delphi and Free Pascal", re.MULTILINE)
TARGETS = {"32": "-Twin32", "64": "-Twin64"}


def blocks(text):
    """The indented blocks of text, each as (the line before it, its lines)."""
    found, lines, before, previous = [], [], "", ""
    for line in text.splitlines() + [""]:
        if line.startswith("    "):
            if not lines:
                before = previous
            lines.append(line[4:])
        else:
            if lines:
                found.append((before, lines))
                lines = []
            if line.strip():
                previous = line
    return found


def main():
    parser = argparse.ArgumentParser()
    for option in ("--sdk", "--free-pascal", "--wine", "--scratch"):
        parser.add_argument(option, required=True)
    parser.add_argument("bits", choices=sorted(TARGETS))
    options = parser.parse_args()

    with open(os.path.join(options.sdk, "examples", "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    start = SECTION.search(text)
    if not start:
        print("examples/README.md has no section on the Pascal host")
        return 1
    section = text[start.start():]
    following = re.search(r"^## ", section[3:], re.MULTILINE)
    section = section[:following.start() + 3] if following else section
    found = blocks(section)
    commands = [lines for _, lines in found if any(f"fpc {TARGETS[options.bits]} " in line
                                                    for line in lines)]
    printed = [lines for before, lines in found if before.strip() == "which prints"]
    if len(commands) != 1 or len(printed) != 1:
        print(f"examples/README.md: {len(commands)} blocks of commands with "
              f"fpc {TARGETS[options.bits]} and {len(printed)} of what the host prints, not one "
              "of each")
        return 1

    # The SDK folder as the README means it, with a build/ of its own.
    shutil.rmtree(options.scratch, ignore_errors=True)
    tools = os.path.join(options.scratch, ".tools")
    home = os.path.join(options.scratch, ".home")
    os.makedirs(tools)
    os.makedirs(home)
    for entry in os.listdir(options.sdk):
        os.symlink(os.path.join(os.path.abspath(options.sdk), entry),
                   os.path.join(options.scratch, entry))
    path = os.environ.get("PATH", "")
    # WINE runs the real wine, which it finds on the PATH without this one.
    with open(os.path.join(tools, "wine"), "w", encoding="utf-8") as wine:
        wine.write(f"#!/bin/sh\nPATH={shlex.quote(path)} exec "
                   f"{shlex.quote(os.path.abspath(options.wine))} \"$@\"\n")
    os.chmod(os.path.join(tools, "wine"), 0o755)
    environment = dict(os.environ, HOME=home, PPC_CONFIG_PATH=options.free_pascal,
                       PATH=os.pathsep.join([tools, os.path.join(options.free_pascal, "bin"),
                                             path]))
    environment.pop("NFCINIT_SIM", None)

    output = ""
    for command in commands[0]:
        run = subprocess.run(["bash", "-c", command], cwd=options.scratch, env=environment,
                             capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             check=False)
        if run.returncode != 0:
            print(f"'{command}' failed with {run.returncode}:\n{run.stdout}{run.stderr}")
            return 1
        output = run.stdout.replace("\r\n", "\n")
    expected = "\n".join(printed[0]) + "\n"
    if output != expected:
        print(f"'{commands[0][-1]}' printed\n{output}not what examples/README.md says:\n{expected}")
        return 1
    # The exit codes the README gives: 1 for a status of the module (an
    # empty field), 2 for -1 (a lost reply).
    for setting, code, lines in (("targets=none", 1, "Find_Target: 33\n"),
                                 ("reply=none@2", 2, "Find_Target: 0\nTarget: -1 (")):
        run = subprocess.run(["bash", "-c", commands[0][-1]], cwd=options.scratch,
                             env=dict(environment, NFCINIT_SIM=setting), capture_output=True,
                             text=True, stdin=subprocess.DEVNULL, check=False)
        printed_now = run.stdout.replace("\r\n", "\n")
        if run.returncode != code or not printed_now.startswith(lines):
            print(f"NFCINIT_SIM={setting}: exit {run.returncode}, not {code}, and printed\n"
                  f"{printed_now}")
            return 1
    print(f"the {options.bits}-bit Pascal host built and ran as examples/README.md says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
