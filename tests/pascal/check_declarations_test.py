#!/usr/bin/env python3
"""Plants faults where check_declarations.py must find them.

Each row copies the unit, nfcinit.h and the two .def files into a scratch
tree, edits one of them once, and runs the checker there: a row with a
fault passes when the checker fails with a line that matches its pattern;
the row without one (None) passes when the checker passes.

usage: check_declarations_test.py SCRATCH
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECKER = os.path.join(HERE, "check_declarations.py")
UNIT = "bindings/pascal/Nfcinit.pas"
FILES = (UNIT, "include/nfcinit.h", "src/nfcinit.def", "bridge/nfcinit64.def")

# (name, file, pattern, replacement, the fault's line or None)
ROWS = (
    ("unchanged", UNIT, r"\A", "", None),
    ("a Word for a Byte", UNIT,
     r"(function Find_Target\(Handle: Integer; )P1, ", r"\1P1: Word; ",
     r"32-bit: Find_Target: parameter 2 \(P1\) is Word \(not a type of the table\), nfcinit.h "
     r"has unsigned char p1"),
    ("an Int64 handle in a function type", UNIT,
     r"TTargetFunction = function\(Handle: Integer", "TTargetFunction = function(Handle: Int64",
     r"64-bit: TTargetFunction: parameter 1 \(Handle\) is Int64"),
    ("a byte passed by reference", UNIT,
     r"(function RLS_REQ\(Handle: Integer; )P1, P2: Byte", r"\1var P1, P2: Byte",
     r"RLS_REQ: parameter 2 \(P1\) is var"),
    ("a parameter left out", UNIT,
     r"(function DEP_REQ\(Handle: Integer; Mode, P1, )P2, ", r"\1",
     r"32-bit: DEP_REQ: 5 parameters, nfcinit.h has 6"),
    ("cdecl for stdcall", UNIT,
     r"(Data: PByte\): Integer; )stdcall;(\n  external NFCINIT_DLL name NFCINIT_DEP_REQ)",
     r"\1cdecl;\2", r"32-bit: DEP_REQ: the convention is cdecl, not stdcall"),
    ("no convention at all", UNIT,
     r"(TDslReqFunction = function\(Handle: Integer\): Integer;) stdcall;", r"\1",
     r"TDslReqFunction: the convention is none \(register\), not stdcall"),
    ("another operation's name", UNIT,
     r"(function WUP_REQ\(Handle: Integer\): Integer; stdcall;\n  external NFCINIT_DLL name )"
     r"NFCINIT_WUP_REQ_EXPORT", r"\1NFCINIT_DSL_REQ_EXPORT",
     r"WUP_REQ is external NFCINIT_DLL name NFCINIT_DSL_REQ_EXPORT, not external NFCINIT_DLL "
     r"name NFCINIT_WUP_REQ_EXPORT"),
    ("an ordinal changed", UNIT,
     r"NFCINIT_RLS_REQ_ORDINAL = 3;(\n  NFCINIT_DSL_REQ_EXPORT = '\?DSL_REQ@@YG)",
     r"NFCINIT_RLS_REQ_ORDINAL = 4;\1",
     r"32-bit: NFCINIT_RLS_REQ_ORDINAL is 4, src/nfcinit.def has 3"),
    ("a name changed", UNIT, r"'\?Target@@YAHHPEAE@Z'", "'?Target@@YGHHPAE@Z'",
     r"64-bit: NFCINIT_TARGET_EXPORT is \?Target@@YGHHPAE@Z, bridge/nfcinit64.def has "
     r"\?Target@@YAHHPEAE@Z"),
    ("the 32-bit DLL in a 64-bit program", UNIT,
     r"NFCINIT_DLL = 'nfcinit64.dll';", "NFCINIT_DLL = 'nfcinit.dll';",
     r"64-bit: NFCINIT_DLL is nfcinit.dll, not nfcinit64.dll"),
    ("an operation not declared", UNIT,
     r"function WUP_REQ\(Handle: Integer\): Integer; stdcall;\n  external [^;]*;\n", "",
     r"32-bit: WUP_REQ is declared 0 times, not once"),
    ("the bridge's reason as a string", UNIT,
     r"function Nfcinit_Bridge_Error: PAnsiChar;", "function Nfcinit_Bridge_Error: PChar;",
     r"64-bit: Nfcinit_Bridge_Error: the result is PChar \(not a type of the table\), nfcinit.h "
     r"has const char\*"),
    ("bound by another ordinal", UNIT,
     r"Bound\(NFCINIT_RLS_REQ_EXPORT, NFCINIT_RLS_REQ_ORDINAL\)",
     "Bound(NFCINIT_RLS_REQ_EXPORT, NFCINIT_DSL_REQ_ORDINAL)",
     r"TNfcinit binds RLS_REQ by NFCINIT_RLS_REQ_EXPORT and NFCINIT_DSL_REQ_ORDINAL"),
    ("a field of the wrong type", UNIT, r"    DEP_REQ: TDepReqFunction;", "    DEP_REQ: TRlsReqFunction;",
     r"TRlsReqFunction: 3 parameters, nfcinit.h has 6"),
    ("a data limit", UNIT, r"NFCINIT_DEP_MAX_DATA = 208;", "NFCINIT_DEP_MAX_DATA = 209;",
     r"NFCINIT_DEP_MAX_DATA is 209, nfcinit.h has 208"),
    ("the header changed", "include/nfcinit.h",
     r"(RLS_REQ\(int handle, unsigned char p1,)", r"RLS_REQ(int handle, unsigned short p1,",
     r"RLS_REQ: parameter 2 \(P1\) is Byte \(unsigned char\), nfcinit.h has unsigned short p1"),
    ("an ordinal of the .def changed", "bridge/nfcinit64.def",
     r"(\?WUP_REQ@@YAHH@Z\s+)@5", r"\g<1>@8",
     r"64-bit: NFCINIT_WUP_REQ_ORDINAL is 5, bridge/nfcinit64.def has 8"),
)


def run_row(scratch, row):
    name, edited, pattern, replacement, fault = row
    tree = os.path.join(scratch, re.sub(r"[^a-z0-9]+", "-", name))
    shutil.rmtree(tree, ignore_errors=True)
    for relative in FILES:
        with open(os.path.join(ROOT, relative), encoding="utf-8") as source:
            text = source.read()
        if relative == edited:
            text, count = re.subn(pattern, replacement, text, count=1)
            if not count:
                return f"{name}: the edit '{pattern}' matches nothing in {relative}"
        os.makedirs(os.path.dirname(os.path.join(tree, relative)), exist_ok=True)
        with open(os.path.join(tree, relative), "w", encoding="utf-8") as copy:
            copy.write(text)
    run = subprocess.run([sys.executable, CHECKER, "--root", tree], capture_output=True,
                         text=True, check=False)
    if fault is None:
        if run.returncode != 0:
            return f"{name}: the checker failed:\n{run.stdout}{run.stderr}"
    elif run.returncode == 0 or not re.search(fault, run.stdout):
        return (f"{name}: the checker did not say /{fault}/ (exit {run.returncode}):\n"
                f"{run.stdout}{run.stderr}")
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = list(pool.map(lambda row: run_row(sys.argv[1], row), ROWS))
    failures = [failure for failure in results if failure]
    for failure in failures:
        print(failure)
    print(f"{len(ROWS) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
