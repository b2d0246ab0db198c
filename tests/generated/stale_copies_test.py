#!/usr/bin/env python3
"""facts/generate.py must fail a tree whose copies are stale, naming each
file and what is wrong with it, and its update must make the tree pass
again.  The tree is a copy of the sources with faults planted: each
changes a fact or a copy of one.

    stale_copies_test.py --doc-tables NFCINIT_DOC_TABLES --work DIR
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATE = os.path.join(ROOT, "facts", "generate.py")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(GENERATE))
import generate  # noqa: E402

OPTIONS = None  # the command line: doc_tables, work

# (file, text in it, planted in its place, what the check must say: a regex)
FAULTS = [
    # One line names every stale block of a file: the 32-bit and the 64-bit
    # names of nfcinit_loader.h both hold the ordinals planted here.
    ("include/nfcinit_loader.h", "NFCINIT_DSL_REQ_ORDINAL 4", "NFCINIT_DSL_REQ_ORDINAL 5",
     r"include/nfcinit_loader.h: the generated lines of x64-names-c, names-c are stale"),
    ("include/nfcinit_loader.h", "NFCINIT_WUP_REQ_ORDINAL 5", "NFCINIT_WUP_REQ_ORDINAL 4", None),
    ("include/nfcinit_loader.h", "NFCINIT_BRIDGE_ERROR_ORDINAL 7",
     "NFCINIT_BRIDGE_ERROR_ORDINAL 8", None),
    ("bindings/dotnet/NativeMethods.cs", '"?RLS_REQ@@YGHHEE@Z"', '"?RLS_REQ@@YGHHE@Z"',
     r"NativeMethods.cs: the generated lines of exports-csharp, x64-exports-csharp are stale"),
    ("bindings/dotnet/NativeMethods.cs", '"?Target@@YAHHPEAE@Z"', '"?Target@@YAHHPAE@Z"', None),
    ("bindings/python/src/nfcinit/_native.py", "# generated:end exports-python", "# the end",
     r"_native.py: no generated:end exports-python after its generated:begin line"),
    ("docs/binding.md", "declare the operations as the C#",
     "declare the operations (`?DSL_REQ@@YGHH@Z`) as the C#",
     r"docs/binding.md: spells \?DSL_REQ@@YGHH@Z outside its generated lines"),
    ("docs/binding.md", "by the names of the 64-bit table",
     "by the names (`?WUP_REQ@@YAHH@Z`) of the 64-bit table",
     r"docs/binding.md: spells \?WUP_REQ@@YAHH@Z outside its generated lines"),
    ("docs/simulated-module.md", "(0 to 60000)", "(0 to 6000)",
     r"docs/simulated-module.md: the generated lines of settings-markdown are stale"),
    # The copies written whole, and those of the operations' parameters.
    ("src/nfcinit.def", "@3", "@4", r"src/nfcinit.def: the generated lines of the whole file"),
    ("bridge/nfcinit64.def", "Nfcinit_Bridge_Error                    @7",
     "Nfcinit_Bridge_Error                    @8",
     r"bridge/nfcinit64.def: the generated lines of the whole file"),
    ("include/nfcinit.h", "NFCINIT_CALL RLS_REQ(int handle, unsigned char p1, unsigned char p2)",
     "NFCINIT_CALL RLS_REQ(int handle, unsigned char p2, unsigned char p1)",
     r"include/nfcinit.h: the generated lines of the declarations are stale"),
    ("include/antinterface.h", "unsigned int maximum", "int maximum",
     r"include/antinterface.h: the generated lines of the declarations are stale"),
    ("bridge/operations64.cpp", "call.arguments[1] = p2;", "call.arguments[1] = p1;",
     r"bridge/operations64.cpp: the generated lines of bridge-forwards-cpp are stale"),
    ("bridge/helper32_main.cpp", "dll.RLS_REQ(handle, a[0], a[1])", "dll.RLS_REQ(handle, a[1], a[0])",
     r"bridge/helper32_main.cpp: the generated lines of helper-calls-cpp are stale"),
    ("bindings/pascal/Nfcinit.pas", "function RLS_REQ(Handle: Integer; P1, P2: Byte)",
     "function RLS_REQ(Handle: Integer; P1: Byte; P2: Integer)",
     r"Nfcinit.pas: the generated lines of functions-pascal are stale"),
    ("devtools/wireshark/nfcinit.lua", '{key = "thread", at = 8, size = 4}',
     '{key = "thread", at = 8, size = 2}',
     r"nfcinit.lua: the generated lines of record-header-lua are stale"),
    ("cli/trace/trace_pcapng.cpp", "  std::int32_t handle;", "  std::uint32_t handle;",
     r"cli/trace/trace_pcapng.cpp: the generated lines of record-header-cpp are stale"),
    # A hand-written definition of the library that the table no longer fits.
    ("src/link_control.cpp", "RLS_REQ(int handle, unsigned char p1, unsigned char p2) {",
     "RLS_REQ(int handle, unsigned char first, unsigned char p2) {",
     r"src/link_control.cpp: RLS_REQ's parameters are not those of facts/operations.toml"),
]

# The version, written once, is then stale in every copy.
VERSION_COPIES = ["bindings/python/pyproject.toml: the generated lines of version-toml",
                  "nfcinit/__init__.py: the generated lines of version-python",
                  "dotnet/Nfcinit.csproj: the generated lines of version-msbuild"]

# A parameter renamed in the table (and in the frame builder that uses it):
# every file that repeats DEP_REQ's parameter list, and the name there.
RENAMED = {
    "include/nfcinit.h": "unsigned char exchange_mode",
    "include/nfcinit_loader.h": "unsigned char exchange_mode",
    "bridge/operations64.cpp": "call.arguments[0] = exchange_mode;",
    "tests/bindings/decorated_exports.cpp": "return DEP_REQ(handle, exchange_mode, p1",
    "bindings/dotnet/NativeMethods.cs": "byte exchange_mode",
    "bindings/dotnet/NfcinitLibrary.cs": "NativeMethods64.DEP_REQ(handle, exchange_mode",
    "bindings/pascal/Nfcinit.pas": "Exchange_mode, P1, P2, Count: Byte",
    "docs/binding.md": "`int DEP_REQ(int handle, unsigned char exchange_mode,",
    "docs/operations.md": "`DEP_REQ(h, exchange_mode, p1, p2, count, data)`",
}


def copy_tree(work):
    """The facts and every file with copies of them, in work."""
    shutil.rmtree(work, ignore_errors=True)
    files = [copy.path for copy in generate.COPIES] + [
        "facts/operations.toml", "facts/record_header.toml",
        *[os.path.relpath(path, ROOT) for path in
          sorted(glob.glob(os.path.join(ROOT, "src", "*.cpp")))]]
    for path in files:
        os.makedirs(os.path.dirname(os.path.join(work, path)), exist_ok=True)
        shutil.copyfile(os.path.join(ROOT, path), os.path.join(work, path))


def run(mode, work):
    done = subprocess.run([sys.executable, GENERATE, mode, "--root", work, "--doc-tables",
                           OPTIONS.doc_tables], capture_output=True, text=True, check=False)
    return done.returncode, " ".join((done.stdout + done.stderr).split())


def plant(work, path, text, planted):
    full = os.path.join(work, path)
    with open(full, encoding="utf-8") as source:
        contents = source.read()
    if text not in contents:
        raise AssertionError(f"{path} holds no '{text}' to plant a fault in")
    with open(full, "w", encoding="utf-8") as target:
        target.write(contents.replace(text, planted))


def contents(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        return source.read()


class StaleCopies(unittest.TestCase):
    def setUp(self):
        self.work = os.path.join(OPTIONS.work, self.id().rsplit(".", 1)[-1])
        copy_tree(self.work)
        result, out = run("check", self.work)
        self.assertEqual(result, 0, f"the copy of the tree fails the check before any fault: {out}")

    def test_names_each_planted_fault_and_the_update_repairs_them(self):
        for path, text, planted, _ in FAULTS:
            plant(self.work, path, text, planted)
        minor = re.search(r"#define NFCINIT_VERSION_MINOR [0-9]+\n",
                          contents(self.work, "include/nfcinit.h")).group(0)
        plant(self.work, "include/nfcinit.h", minor, "#define NFCINIT_VERSION_MINOR 97\n")
        result, out = run("check", self.work)
        self.assertNotEqual(result, 0, "the check passed a tree with stale copies")
        self.assertIn(f"run {generate.UPDATE_COMMAND}", out)
        for _, _, _, message in FAULTS:
            if message:
                self.assertRegex(out, message)
        for message in VERSION_COPIES:
            self.assertIn(message, out)

        # A lost end line, a name spelled by hand or a definition of src/
        # is for a person to mend, here by taking the committed file.
        for path in ("bindings/python/src/nfcinit/_native.py", "docs/binding.md",
                     "src/link_control.cpp"):
            shutil.copyfile(os.path.join(ROOT, path), os.path.join(self.work, path))
        result, out = run("update", self.work)
        self.assertEqual(result, 0, f"the update failed: {out}")
        result, out = run("check", self.work)
        self.assertEqual(result, 0, f"the check fails the tree its update wrote: {out}")
        self.assertIn('\nversion = "1.97.', contents(self.work, "bindings/python/pyproject.toml"))
        for path, _, _, _ in FAULTS:
            if path != "include/nfcinit.h":
                self.assertEqual(contents(ROOT, path), contents(self.work, path),
                                 f"the update did not write {path} as committed")

    def test_a_parameter_renamed_in_the_table_reaches_every_copy(self):
        plant(self.work, "facts/operations.toml", "int handle, unsigned char mode,",
              "int handle, unsigned char exchange_mode,")
        result, out = run("check", self.work)
        self.assertNotEqual(result, 0)
        self.assertIn("src/discovery.cpp: DEP_REQ's parameters are not those of "
                      "facts/operations.toml", out)
        for path in RENAMED:
            self.assertRegex(out, re.escape(path) + r": the generated lines of [^:]* are stale")
        # The frame builder is written by hand: renamed there, the tree is whole.
        source = contents(self.work, "src/discovery.cpp")
        with open(os.path.join(self.work, "src/discovery.cpp"), "w", encoding="utf-8") as target:
            target.write(re.sub(r"\bmode\b", "exchange_mode", source))
        result, out = run("update", self.work)
        self.assertEqual(result, 0, f"the update failed: {out}")
        self.assertEqual(run("check", self.work)[0], 0)
        for path, renamed in RENAMED.items():
            self.assertIn(renamed, contents(self.work, path), path)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc-tables", required=True)
    parser.add_argument("--work", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
