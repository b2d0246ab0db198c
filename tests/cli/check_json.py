#!/usr/bin/env python3
"""nfcinit --json against nfcinit --trace: the same script, run both ways,
must give JSON objects, one a line, that carry the very frames the trace
shows, the same results and the reply Target copied out.

    check_json.py COMMAND...      e.g. build/native/cli/nfcinit, or wine nfcinit.exe
"""
import json
import os
import re
import subprocess
import sys

SCRIPT = """find-target 0 0 0 0 0 0 0 0 01 02
target
dep 0 0x11 0x22 aa bb cc
dsl
wup
dep 1 0 0 dd
rls 0 0
session
wup
"""
# A setting without faults, and one where transfers fail: the frames that
# never came must be null, never made up.
SETTINGS = ["", "reply=none@2;send=refuse@4", "reply=short@3;targets=01:02:03"]
FRAME_LINE = re.compile(r"^(>>>|<<<) ([0-9a-f]{2}(?: [0-9a-f]{2})*)$")
RESULT_LINE = re.compile(r"^(Find_Target|DEP_REQ|RLS_REQ|DSL_REQ|WUP_REQ|Target): (.*)$")
REPLY_LINE = re.compile(r"^reply \((\d+)\): (.*)$")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(command, options, settings, script=SCRIPT):
    environment = dict(os.environ, NFCINIT_SIM=settings)
    done = subprocess.run(command + options + ["-k", "run", "-"], input=script.encode(),
                          capture_output=True, env=environment, timeout=60)
    lines = done.stdout.decode().replace("\r\n", "\n").splitlines()
    return done.returncode, lines, done.stderr.decode().replace("\r\n", "\n")


def main():
    command = sys.argv[1:]
    for settings in SETTINGS:
        where = f"NFCINIT_SIM={settings!r}"
        json_code, json_lines, json_err = run(command, ["--json"], settings)
        trace_code, trace_lines, trace_err = run(command, ["--trace"], settings)
        check(json_code == trace_code, f"{where}: exit codes differ: {json_code}, {trace_code}")
        check(json_err == trace_err, f"{where}: standard error differs:\n{json_err}\n{trace_err}")

        objects = []
        for number, line in enumerate(json_lines, 1):
            try:
                value = json.loads(line)
            except ValueError as error:
                check(False, f"{where}: line {number} is not JSON ({error}): {line!r}")
                continue
            if check(isinstance(value, dict), f"{where}: line {number} is no object: {line!r}"):
                objects.append(value)
        operations = [o for o in objects if check("operation" in o, f"{where}: {o}")]

        json_frames = []
        for o in operations:
            json_frames += [f">>> {o['sent']}"] if o["sent"] is not None else []
            json_frames += [f"<<< {o['received']}"] if o["received"] is not None else []
        trace_frames = [line for line in trace_lines if FRAME_LINE.match(line)]
        check(trace_frames, f"{where}: the trace shows no frames")
        check(json_frames == trace_frames,
              f"{where}: frames differ:\n  json:  {json_frames}\n  trace: {trace_frames}")

        results = [f"{o['operation']}: {o['meaning']}" for o in operations]
        traced_results = [line for line in trace_lines if RESULT_LINE.match(line)]
        check(results == traced_results,
              f"{where}: results differ:\n  json:  {results}\n  trace: {traced_results}")
        for o in operations:
            meaning = o["meaning"]
            expected = 0 if meaning.startswith("success") else (
                -1 if meaning.startswith("failed transfer") else int(meaning.split("(")[1][:-1].split(")")[0]))
            check(o["result"] == expected, f"{where}: result {o['result']} for {meaning!r}")
            check(("copied" in o) == (o["operation"] == "Target" and o["result"] == 0),
                  f"{where}: copied where it does not belong: {o}")

        # Target on script line 2 prints the reply it copied; the session's does not.
        replies = [REPLY_LINE.match(line) for line in trace_lines if REPLY_LINE.match(line)]
        copies = [o["copied"] for o in operations if "copied" in o and "step" not in o]
        check(copies == [m.group(2) for m in replies],
              f"{where}: copies differ: {copies} and {[m.group(2) for m in replies]}")
        for m in replies:
            check(len(m.group(2).split()) == int(m.group(1)), f"{where}: reply count {m.group(0)}")

        deps = [o for o in operations if o.get("line") == 3]
        if check(len(deps) == 1, f"{where}: no DEP_REQ of line 3"):
            check(deps[0]["operation"] == "DEP_REQ" and deps[0]["arguments"] ==
                  {"handle": 0, "mode": 0, "p1": 17, "p2": 34, "data": "aa bb cc"},
                  f"{where}: line 3: {deps[0]}")
        steps = [o["step"] for o in operations if o.get("line") == 8]
        check(steps and steps[0] == "find a target", f"{where}: session steps: {steps}")

    # decode, in a script: its fields, and where it stands.
    code, lines, err = run(command, ["--json"], "", "# a comment\ndecode 03 21 07\n")
    decoded = [json.loads(line) for line in lines]
    check(code == 0 and err == "" and decoded == [
        {"decode": "command", "line": 2, "frame": "03 21 07",
         "fields": ["DSL_REQ: length 3, group 21, code 07"]}], f"decode: {code} {decoded} {err}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
