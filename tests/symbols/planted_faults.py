#!/usr/bin/env python3
"""Plants faults where check_symbols.py must find them.

Each row below builds a fixture and runs the checker on it, with the .def
files read from a copy of the repository's that the row may edit.  A row
with a fault passes when the checker fails with a line that matches the
row's pattern; a row without one (None) passes when the checker passes, so
each fault row differs from a passing fixture in its fault alone.

usage:
  planted_faults.py native --cxx CXX --nm NM --scratch DIR
  planted_faults.py windows --linker LLD_LINK --undname UNDNAME --probe OBJECT
                    --helper EXE --scratch DIR DLL_INPUT...
      DLL_INPUT: the objects and the compiled resources that nfcinit.dll
      links; OBJECT: the compiled probe (check_symbols.py --write-probe);
      EXE: nfcinit-bridge32.exe as built.
"""

import argparse
import concurrent.futures
import dataclasses
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECKER = os.path.join(HERE, "check_symbols.py")
NFCINIT_DEF = "src/nfcinit.def"
ANTINTERFACE_DEF = "src/antinterface.def"
KERNEL32_X86_DEF = "bridge/kernel32_x86.def"


class FixtureError(Exception):
    """A fixture that could not be made: the row is broken, not the checker."""


def replace(pattern, replacement):
    """An edit of a .def's text; it must change something."""
    def edit(text):
        result, count = re.subn(pattern, replacement, text, flags=re.MULTILINE)
        if not count:
            raise FixtureError(f"the edit '{pattern}' matches nothing")
        return result
    return edit


def ordinals(change):
    """Renumbers each ordinal: change maps old to new (dict or function)."""
    renumber = change if callable(change) else lambda number: change.get(number, number)

    def renumbered(match):
        return match.group(1) + str(renumber(int(match.group(2))))
    return replace(r"(\s@)([0-9]+)", renumbered)


def append(line):
    return replace(r"\Z", f"    {line}\n")


def without(name):
    return replace(rf"^[ \t]*{re.escape(name)}\b.*\n", "")


@dataclasses.dataclass
class Row:
    name: str
    image: str                 # the checker's entry
    fixture: object            # fixture(build) -> the file to check
    fault: str                 # a pattern of the checker's line, or None: it must pass
    checker_defs: dict = dataclasses.field(default_factory=dict)  # .def -> edit


def copy_def(relative, path, edit):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as source:
        text = source.read()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as copy:
        copy.write(edit(text) if edit else text)
    return path


class Build:
    """One row's folder, the tools, and the fixtures made in it."""

    def __init__(self, folder, options):
        self.folder, self.options = folder, options
        os.makedirs(folder)

    def run(self, command):
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise FixtureError(f"{' '.join(command)}:\n{result.stdout}{result.stderr}")

    def def_file(self, relative, edit=None):
        """A copy of the repository's .def in the row's folder, edited."""
        return copy_def(relative, os.path.join(self.folder, os.path.basename(relative)), edit)

    def checker_root(self, edits):
        """A root for the checker: a copy of every .def of src/ and bridge/, edited."""
        root = os.path.join(self.folder, "root")
        for path in glob.glob(os.path.join(ROOT, "src", "*.def")) + glob.glob(
                os.path.join(ROOT, "bridge", "*.def")):
            relative = os.path.relpath(path, ROOT).replace(os.sep, "/")
            copy_def(relative, os.path.join(root, relative), edits.get(relative))
        return root

    # ---- windows: lld-link -------------------------------------------------
    def import_library(self, relative, edit=None):
        definition = self.def_file(relative, edit)
        library = definition[:-len(".def")] + ".lib"
        self.run([self.options.linker, "/lib", "/nologo", "/machine:x86", f"/def:{definition}",
                  f"/out:{library}"])
        return library

    def link(self, name, flags):
        output = os.path.join(self.folder, name)
        self.run([self.options.linker, "/nologo", "/NODEFAULTLIB", f"/OUT:{output}", *flags])
        return output

    # ---- native: the C++ compiler ------------------------------------------
    def compile(self, name, flags, plants):
        output = os.path.join(self.folder, name)
        self.run([self.options.cxx, "-std=c++17", "-O2", "-I", os.path.join(ROOT, "include"),
                  *flags, *(f"-D{plant}" for plant in plants),
                  os.path.join(HERE, "library_fixture.cpp"), "-o", output])
        return output


def dll(*flags, exports=None, antinterface=None, resources=True, kind=("/DLL", "/NOENTRY")):
    """nfcinit.dll's own objects linked again, with the .defs edited."""
    def make(build):
        inputs = [path for path in build.options.dll_inputs
                  if resources or not path.endswith(".res")]
        return build.link("nfcinit.dll", [
            *kind, "/MACHINE:X86", "/SAFESEH", f"/DEF:{build.def_file(NFCINIT_DEF, exports)}",
            *inputs, build.import_library(ANTINTERFACE_DEF, antinterface), *flags])
    return make


def x86_64_dll(build):
    """A DLL of nothing but nfcinit.dll's resources, for x86-64."""
    resources = [path for path in build.options.dll_inputs if path.endswith(".res")]
    return build.link("nfcinit.dll", ["/DLL", "/NOENTRY", "/MACHINE:X64", *resources])


def host(exports=None):
    """The probe, which takes every operation's address, linked as a host
    with an import library made from nfcinit.def."""
    def make(build):
        return build.link("host.dll", [
            "/DLL", "/NOENTRY", "/MACHINE:X86", build.options.probe,
            build.import_library(NFCINIT_DEF, exports), build.import_library(ANTINTERFACE_DEF)])
    return make


def probe(build):
    return build.options.probe


def helper(build):
    return build.options.helper


def shared_library(*plants):
    """library_fixture.cpp built as libnfcinit.so is, with the faults."""
    def make(build):
        return build.compile("libnfcinit.so", ["-shared", "-fPIC", "-fvisibility=hidden"], plants)
    return make


def static_object(*plants):
    """library_fixture.cpp compiled as libnfcinit.a's objects are."""
    return lambda build: build.compile("nfcinit.o", ["-c"], plants)


NATIVE_ROWS = [
    Row("the shared library as built", "libnfcinit.so", shared_library(), None),
    Row("a helper left visible", "libnfcinit.so", shared_library("PLANT_VISIBLE_HELPER"),
        r"exports _Z13Transmit_Areav, which is none of the operations"),
    Row("an operation left out", "libnfcinit.so", shared_library("PLANT_NO_TARGET"),
        r"does not export Target$"),
    Row("nfcinit.def without DSL_REQ", "libnfcinit.so", shared_library(),
        r"exports _Z7DSL_REQi, which is none of the operations",
        {NFCINIT_DEF: without("?DSL_REQ@@YGHH@Z")}),
    Row("the static library as built", "libnfcinit.a", static_object(), None),
    Row("a call to the allocator", "libnfcinit.a", static_object("PLANT_ALLOCATION"),
        r"needs malloc from outside$"),
    Row("antinterface.def with a third function", "libnfcinit.a", static_object(),
        r"does not need Ant_Reset of src/antinterface.def",
        {ANTINTERFACE_DEF: append("?Ant_Reset@@YGHH@Z")}),
]

WINDOWS_ROWS = [
    Row("the DLL as linked", "nfcinit.dll", dll(), None),
    Row("linked /NXCOMPAT:NO", "nfcinit.dll", dll("/NXCOMPAT:NO"),
        r"DllCharacteristics lacks NX_COMPAT$"),
    Row("linked /DYNAMICBASE:NO", "nfcinit.dll", dll("/DYNAMICBASE:NO"),
        r"DllCharacteristics lacks DYNAMIC_BASE$"),
    Row("linked /SAFESEH:NO", "nfcinit.dll", dll("/SAFESEH:NO"),
        r"DllCharacteristics lacks NO_SEH$"),
    Row("linked /FIXED", "nfcinit.dll", dll("/FIXED"), r"no base relocation directory$"),
    Row("linked without its resources", "nfcinit.dll", dll(resources=False),
        r"no resource directory$"),
    Row("linked as an exe", "nfcinit.dll", dll(kind=("/ENTRY:DllMain", "/SUBSYSTEM:WINDOWS")),
        r"Characteristics lacks DLL$"),
    Row("linked for x86-64", "nfcinit.dll", x86_64_dll, r"machine is x86-64, not i386$"),
    Row("a .def numbered from 2", "nfcinit.dll", dll(exports=ordinals(lambda number: number + 1)),
        r"ordinal base is 2, not 1$"),
    Row("a .def that skips ordinal 6", "nfcinit.dll", dll(exports=ordinals({6: 7})),
        r"empty export slot at ordinal 6$"),
    Row("a .def with DSL_REQ and WUP_REQ swapped", "nfcinit.dll",
        dll(exports=ordinals({4: 5, 5: 4})), r"no export \?DSL_REQ@@YGHH@Z at ordinal 4 "),
    Row("an export that is not __stdcall", "nfcinit.dll",
        dll(exports=replace(r"\?DSL_REQ@@YGHH@Z", "?DSL_REQ@@YAHH@Z=?DSL_REQ@@YGHH@Z")),
        r"\?DSL_REQ@@YAHH@Z is not int __stdcall DSL_REQ\(int, \.\.\.\): "
        r"int __cdecl DSL_REQ\(int\)$",
        {NFCINIT_DEF: replace(r"\?DSL_REQ@@YGHH@Z", "?DSL_REQ@@YAHH@Z")}),
    # A C function has no place in nfcinit.dll (nfcinit64.dll has one).
    Row("nfcinit.def with a C function", "nfcinit.dll",
        dll(exports=append("Nfcinit_Bridge_Error=?DSL_REQ@@YGHH@Z @7")),
        r"Nfcinit_Bridge_Error is not int __stdcall Nfcinit_Bridge_Error\(int, \.\.\.\)",
        {NFCINIT_DEF: append("Nfcinit_Bridge_Error @7")}),
    Row("ANTINTERFACE.lib of another DLL", "nfcinit.dll",
        dll(antinterface=replace(r"^LIBRARY ANTINTERFACE\.DLL$", "LIBRARY ANTENNA.DLL")),
        r"imports from ANTENNA.DLL, which is none of ANTINTERFACE.DLL$"),
    Row("antinterface.def with a third function", "nfcinit.dll", dll(),
        r"does not import \?Ant_Reset@@YGHH@Z from ANTINTERFACE.DLL by name$",
        {ANTINTERFACE_DEF: append("?Ant_Reset@@YGHH@Z")}),
    Row("a host linked with nfcinit.lib", "msvc_host.exe", host(), None),
    Row("a host bound by ordinal", "msvc_host.exe", host(replace(r"(\s@[0-9]+)$", r"\1 NONAME")),
        r"imports ordinal 4 from nfcinit.dll, not a name$"),
    Row("a host linked with a stale nfcinit.lib", "msvc_host.exe", host(ordinals({4: 5, 5: 4})),
        r"imports \?DSL_REQ@@YGHH@Z from nfcinit.dll with hint 5, not its ordinal 4 "),
    # The helper imports kernel32's functions by their plain names, which
    # its .def writes with their argument bytes.
    Row("the helper as linked", "nfcinit-bridge32.exe", helper, None),
    Row("kernel32_x86.def without GetLastError", "nfcinit-bridge32.exe", helper,
        r"imports GetLastError from kernel32.dll, which bridge/kernel32_x86.def does not name$",
        {KERNEL32_X86_DEF: without("GetLastError@0")}),
    Row("kernel32_x86.def with Sleep", "nfcinit-bridge32.exe", helper,
        r"does not import Sleep from kernel32.dll by name$",
        {KERNEL32_X86_DEF: append("Sleep@4")}),
    Row("the headers' declarations", "declarations", probe, None),
    Row("nfcinit.def skips ordinal 6", "declarations", probe,
        r"src/nfcinit.def: no export at ordinal @6$", {NFCINIT_DEF: ordinals({6: 7})}),
    Row("nfcinit.def gives ordinal 4 twice", "declarations", probe,
        r"src/nfcinit.def: ordinal @4 is given twice$", {NFCINIT_DEF: ordinals({5: 4})}),
    Row("nfcinit.def without Target", "declarations", probe,
        r"\?Target@@YGHHPAE@Z \(declared in the headers\) is in neither",
        {NFCINIT_DEF: without("?Target@@YGHHPAE@Z")}),
    Row("nfcinit.def exports Ant_Send", "declarations", probe,
        r"\?Ant_Send@@YGHHIPAEH@Z is both exported \(src/nfcinit.def\) and imported",
        {NFCINIT_DEF: append("?Ant_Send@@YGHHIPAEH@Z @7")}),
    Row("nfcinit.def names an undeclared function", "declarations", probe,
        r"\?Reset@@YGHH@Z is in src/nfcinit.def but no header declares it$",
        {NFCINIT_DEF: append("?Reset@@YGHH@Z @7")}),
]


def run_row(row, index, options):
    """None if the row holds, else what went wrong."""
    build = Build(os.path.join(options.scratch, f"{index:02}"), options)
    try:
        path = row.fixture(build)
        root = build.checker_root(row.checker_defs)
    except FixtureError as error:
        return f"fixture: {error}"
    tool = ["--nm", options.nm] if options.platform == "native" else ["--undname", options.undname]
    command = [sys.executable, CHECKER, "--root", root, *tool, row.image, path]
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    output = result.stdout + result.stderr
    if row.fault is None:
        return None if result.returncode == 0 else f"the checker failed:\n{output}"
    if result.returncode != 1:
        return f"the checker exited with {result.returncode}, not 1:\n{output}"
    prefix = f"{row.image}: "
    lines = [line[len(prefix):] for line in result.stdout.splitlines() if line.startswith(prefix)]
    if not any(re.search(row.fault, line) for line in lines):
        return f"no line matches '{row.fault}':\n{output}"
    return None


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("platform", choices=["native", "windows"])
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cxx")
    parser.add_argument("--nm")
    parser.add_argument("--linker")
    parser.add_argument("--undname")
    parser.add_argument("--probe")
    parser.add_argument("--helper")
    parser.add_argument("dll_inputs", nargs="*")
    options = parser.parse_intermixed_args()
    needed = (["cxx", "nm"] if options.platform == "native"
              else ["linker", "undname", "probe", "helper"])
    missing = [f"--{name}" for name in needed if not getattr(options, name)]
    if missing or (options.platform == "windows" and not options.dll_inputs):
        parser.error(f"{options.platform} needs {' '.join(missing) or 'the DLL inputs'}")
    shutil.rmtree(options.scratch, ignore_errors=True)

    rows = NATIVE_ROWS if options.platform == "native" else WINDOWS_ROWS
    # Each row has a folder of its own, so they run side by side.
    with concurrent.futures.ThreadPoolExecutor() as pool:
        problems = list(pool.map(lambda index: run_row(rows[index], index, options),
                                 range(len(rows))))
    failures = 0
    for row, problem in zip(rows, problems):
        print(f"{'ok  ' if problem is None else 'FAIL'} {row.image}: {row.name}"
              + ("" if row.fault is None else f" -> /{row.fault}/"))
        if problem is not None:
            failures += 1
            print("     " + problem.replace("\n", "\n     ").rstrip())
    print(f"{len(rows) - failures} of {len(rows)} rows hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
