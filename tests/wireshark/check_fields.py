#!/usr/bin/env python3
"""devtools/wireshark/README.txt lists exactly the fields nfcinit.lua
registers, each with the type tshark gives it and a meaning, and shows the
command that lists them, which must work as written.

    check_fields.py README LUA_SCRIPT TSHARK
"""
import re
import subprocess
import sys

# "  nfcinit.record.call        uint8     the call: ...": the field, its type
# (FT_UINT8 as uint8) and the start of its meaning; the lines after it that
# are indented further go on with the meaning.
FIELD_LINE = re.compile(r"^  (nfcinit(?:\.[a-z0-9_]+)*) {2,}([a-z0-9]+) {2,}(\S.*)$")
LIST_COMMAND = "tshark -G fields -X lua_script:nfcinit.lua"


def readme_fields(path):
    with open(path, encoding="utf-8") as readme:
        text = readme.read()
    fields = {}
    for line in text.splitlines():
        field = FIELD_LINE.match(line)
        if field:
            name, kind, meaning = field.groups()
            if name in fields:
                print(f"README: {name} is listed twice", file=sys.stderr)
                fields[name] = None
            else:
                fields[name] = (kind, meaning)
    return text, fields


def registered_fields(tshark, lua):
    """The protocol and its fields, as tshark -G fields lists them."""
    done = subprocess.run([tshark, "-G", "fields", "-X", f"lua_script:{lua}"],
                          capture_output=True, text=True, timeout=60)
    fields = {}
    for line in done.stdout.splitlines():
        columns = line.split("\t")
        if columns[0] == "P" and columns[2] == "nfcinit":
            fields["nfcinit"] = "protocol"
        elif columns[0] == "F" and columns[4] == "nfcinit":
            fields[columns[2]] = columns[3].removeprefix("FT_").lower()
    return done.returncode, fields


def main():
    readme, lua, tshark = sys.argv[1:4]
    text, listed = readme_fields(readme)
    code, registered = registered_fields(tshark, lua)
    failures = []
    if code != 0 or len(registered) < 2:
        failures.append(f"tshark -G fields: exit {code}, {len(registered)} nfcinit fields")
    if LIST_COMMAND not in text:
        failures.append(f"README: no \"{LIST_COMMAND}\"")
    for name in sorted(set(registered) - set(listed)):
        failures.append(f"README: {name} ({registered[name]}) is not listed")
    for name in sorted(set(listed) - set(registered)):
        failures.append(f"README: {name} is listed, but nfcinit.lua registers no such field")
    for name in sorted(set(listed) & set(registered)):
        if listed[name] is None:
            failures.append(f"README: {name} is listed more than once")
        elif listed[name][0] != registered[name]:
            failures.append(f"README: {name} is {listed[name][0]}, tshark says {registered[name]}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(registered)} fields registered, {len(listed)} listed, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
