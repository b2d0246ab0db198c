#!/usr/bin/env python3
"""Writes, and checks, every copy of the facts that are typed once.

The facts and where each is typed:
  the operations, their exports   facts/operations.toml
  and what nfcinit.dll imports
  the pcapng record header        facts/record_header.toml
  the version                     include/nfcinit.h (NFCINIT_VERSION_MAJOR/MINOR/PATCH)
  NFCINIT_ANTENNA                 include/nfcinit_loader.h (NFCINIT_ANTENNA_VARIABLE)
  the simulated module's          their tables in sim/settings.cpp and
  settings and status codes       protocol/status_codes.cpp, as nfcinit_doc_tables
                                  prints them

table.py reads the facts and checks them.  The blocks are written by
copies_c.py (C and C++, and the .def files), copies_bindings.py (the
bindings) and copies_docs.py (the docs' tables and the dissector), which
share spelling.py.  COPIES below lists every file that repeats a fact.  A file holds its copies in
one of these ways:
  blocks        between a line with "generated:begin NAME" and the next one
                with "generated:end NAME" (in the file's own comments); the
                function BLOCKS[NAME] writes the lines between.  Outside
                them the file spells no decorated name of the table.
  whole         the file is written whole (the .def files).
  declarations  the operations' declarations, rewritten where they stand
                (the headers keep the comment above each).
  definitions   the definitions of the library's operations in src/, whose
                parameters are checked against the table (the frame
                builders are written by hand).

usage:
  generate.py check [--doc-tables PROGRAM] [--root DIR]
      Fails, naming each copy that is stale or hand-edited.
  generate.py update [--doc-tables PROGRAM] [--root DIR]
      Rewrites the stale copies (the update-generated target).
  generate.py write FILE OUTPUT [--root DIR]
      Writes FILE of the tree with its blocks made anew to OUTPUT, when that
      changes OUTPUT (the build's copies of the version files).
DIR: the tree (default: the one this script belongs to).  PROGRAM:
nfcinit_doc_tables, for the blocks of the settings and the status codes.
"""

import argparse
import dataclasses
import glob
import os
import re
import sys

# Its modules leave no compiled copies in the source tree.
sys.dont_write_bytecode = True

import copies_bindings  # noqa: E402,F401 (its blocks)
import copies_docs  # noqa: E402,F401
from copies_c import write_def  # noqa: E402
from spelling import BLOCKS, c_declaration  # noqa: E402
from table import Facts, Fault, parse_parameters  # noqa: E402

UPDATE_COMMAND = "cmake --build --preset native --target update-generated"


# ---- declarations and definitions ------------------------------------------

DECLARATION = re.compile(r"^(NFCINIT_EXPORT int NFCINIT_CALL |int NFCINIT_CALL )"
                         r"([A-Za-z_][A-Za-z0-9_]*)\(([^;{}]*?)\);\n", re.MULTILINE)
DEFINITION = re.compile(r"^int NFCINIT_CALL ([A-Za-z_][A-Za-z0-9_]*)\(([^;{}]*?)\) *\{",
                        re.MULTILINE)


def rewrite_declarations(text, functions):
    """text with the declaration of each of functions (name -> parameters)
    written anew; and the names it does not declare."""
    found = set()

    def anew(match):
        prefix, name = match.group(1), match.group(2)
        if name not in functions:
            return match.group(0)
        found.add(name)
        return c_declaration(prefix, name, functions[name])
    return DECLARATION.sub(anew, text), [name for name in functions if name not in found]


# ---- the copies ------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class Copy:
    """A file with copies: its blocks, in order; or written whole by
    whole(facts); with declarations, the operations' (or the imports')
    declarations in it are written anew."""
    path: str
    blocks: tuple = ()
    whole: object = None
    declarations: str = None  # "operations" or "imports"


COPIES = (
    Copy("src/nfcinit.def", whole=lambda facts: write_def(facts, "nfcinit")),
    Copy("bridge/nfcinit64.def", whole=lambda facts: write_def(facts, "nfcinit64")),
    Copy("src/antinterface.def", whole=lambda facts: write_def(facts, "antinterface")),
    Copy("include/nfcinit.h", ("limits-c",), declarations="operations"),
    Copy("include/antinterface.h", declarations="imports"),
    Copy("include/nfcinit_loader.h", ("x64-names-c", "names-c", "operation-types-c",
                                      "operation-fields-c", "operation-pointers-c")),
    Copy("bridge/channel.h", ("bridge-operations-cpp",)),
    Copy("bridge/operations64.cpp", ("bridge-forwards-cpp",)),
    Copy("bridge/helper32_main.cpp", ("helper-calls-cpp",)),
    Copy("protocol/commands.h", ("commands-enum-cpp",)),
    Copy("protocol/commands.cpp", ("commands-cpp",)),
    Copy("cli/nfcinit_library.h", ("library-fields-cpp",)),
    Copy("cli/dll_library.cpp", ("library-loaded-cpp",)),
    Copy("cli/linked_library.cpp", ("library-linked-cpp",)),
    Copy("cli/check/check_bridge.cpp", ("x64-exports-cpp",)),
    Copy("cli/trace/trace_pcapng.cpp", ("record-header-cpp",)),
    Copy("tests/bindings/decorated_exports.cpp", ("test-exports-cpp",)),
    Copy("tests/symbols/library_fixture.cpp", ("fixture-operations-cpp",)),
    Copy("bindings/python/pyproject.toml", ("version-toml",)),
    Copy("bindings/python/src/nfcinit/__init__.py", ("version-python",)),
    Copy("bindings/python/src/nfcinit/_native.py", ("exports-python", "x64-exports-python",
                                                    "antenna-variable-python")),
    Copy("bindings/dotnet/AntennaFile.cs", ("antenna-variable-csharp",)),
    Copy("bindings/dotnet/Nfcinit.csproj", ("version-msbuild",)),
    Copy("bindings/dotnet/NativeMethods.cs", ("exports-csharp", "x64-exports-csharp")),
    Copy("bindings/dotnet/NfcinitLibrary.cs", ("native-csharp", "native32-csharp",
                                               "native64-csharp")),
    Copy("bindings/pascal/Nfcinit.pas", ("limits-pascal", "antenna-variable-pascal",
                                         "x64-exports-pascal", "exports-pascal",
                                         "functions-pascal", "function-types-pascal",
                                         "operations-record-pascal", "bind-pascal")),
    Copy("docs/binding.md", ("exports-markdown", "x64-exports-markdown", "exports-vb",
                             "imports-markdown")),
    Copy("docs/operations.md", ("operations-markdown",)),
    Copy("docs/simulated-module.md", ("settings-markdown", "status-markdown")),
    Copy("docs/trace-format.md", ("record-header-markdown",)),
    Copy("devtools/wireshark/nfcinit.lua", ("commands-lua", "status-lua", "record-header-lua")),
)

DECORATED_NAME = re.compile(r"\?[A-Za-z_][A-Za-z0-9_]*@@[A-Za-z0-9_@$?]*")


def regenerate(facts, path, text):
    """The file's text with its blocks made anew; the blocks found, those
    that changed, the text outside them, and what is wrong with the file."""
    problems = []
    lines = text.splitlines(keepends=True)
    result, outside, found, stale = [], [], [], []
    index = 0
    while index < len(lines):
        line = lines[index]
        result.append(line)
        outside.append(line)
        index += 1
        match = re.search(r"generated:begin ([a-z0-9-]+)", line)
        if not match:
            continue
        name = match.group(1)
        end = next((at for at in range(index, len(lines))
                    if f"generated:end {name}" in lines[at]), None)
        if end is None:
            # The rest is not read: where the block ends is for a person to say.
            problems.append(f"{path}: no generated:end {name} after its generated:begin line")
            result.extend(lines[index:])
            break
        old = "".join(lines[index:end])
        writer = BLOCKS.get(name)
        if writer is None:
            problems.append(f"{path}: generated:begin {name} names no block of facts/generate.py")
            new = old
        else:
            new = writer(facts)
        found.append(name)
        if new != old:
            stale.append(name)
        result.append(new)
        index = end
    return "".join(result), found, stale, "".join(outside), problems


def table_names(facts):
    names = {entry.decorated for entry in facts.imports}
    for operation in facts.operations:
        names.update(name for name, _ in operation.exports.values())
    return names


def check_definitions(facts):
    """The library's operations as src/ defines them: each once, with the
    table's parameters."""
    problems = []
    defined = {}
    for path in sorted(glob.glob(os.path.join(facts.root, "src", "*.cpp"))):
        with open(path, encoding="utf-8") as source:
            for match in DEFINITION.finditer(source.read()):
                shown = os.path.relpath(path, facts.root)
                defined.setdefault(match.group(1), []).append(
                    (shown, parse_parameters(match.group(2), shown)))
    for operation in facts.operations:
        places = defined.get(operation.name, [])
        if len(places) != 1:
            problems.append(f"src/ defines {operation.name} {len(places)} times, not once: write "
                            "its frame builder (docs/building.md, \"Adding an operation\")")
            continue
        shown, parameters = places[0]
        if parameters != operation.parameters:
            problems.append(f"{shown}: {operation.name}'s parameters are not those of "
                            f"facts/operations.toml ({', '.join(p.c() for p in operation.parameters)})")
    return problems


def copy_anew(facts, copy, text):
    """The copy's text made anew, what changed (for the message) and what
    is wrong with it that an update cannot mend."""
    if copy.whole is not None:
        new = copy.whole(facts)
        return new, (["the whole file"] if new != text else []), []
    new, found, stale, outside, problems = regenerate(facts, copy.path, text)
    if tuple(found) != copy.blocks and not problems:
        problems.append(f"{copy.path}: has the generated blocks '{', '.join(found)}', not "
                        f"'{', '.join(copy.blocks)}'")
    known = table_names(facts)
    for name in sorted(set(DECORATED_NAME.findall(outside))):
        if name in known:
            problems.append(f"{copy.path}: spells {name} outside its generated lines; use a name "
                            "they define")
    if copy.declarations:
        if copy.declarations == "operations":
            functions = {op.name: op.parameters for op in facts.operations}
        else:
            functions = {entry.name: entry.parameters for entry in facts.imports}
        declared, missing = rewrite_declarations(new, functions)
        if declared != new:
            stale.append("the declarations")
        new = declared
        for name in missing:
            problems.append(f"{copy.path} declares no {name}: write its declaration, with the "
                            "comment that works out its frame above it")
        if copy.declarations == "operations":
            for function in facts.functions:
                if f"{function.declaration};" not in new:
                    problems.append(f"{copy.path} does not declare {function.declaration}")
    return new, stale, problems


def read(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8", newline="") as source:
            return source.read()
    except OSError:
        return None


def write(root, path, text):
    full = os.path.join(root, path)
    with open(full + ".new", "w", encoding="utf-8", newline="") as target:
        target.write(text)
    os.replace(full + ".new", full)


def run(facts, update):
    """Checks (or updates) every copy; returns the lines to print and
    whether all is well."""
    problems = check_definitions(facts)
    updated = []
    for copy in COPIES:
        text = read(facts.root, copy.path)
        if text is None:
            problems.append(f"{copy.path}: no such file")
            continue
        new, stale, unmendable = copy_anew(facts, copy, text)
        problems.extend(unmendable)
        if not stale:
            continue
        if update:
            write(facts.root, copy.path, new)
            updated.append(f"{copy.path} ({', '.join(stale)})")
        else:
            problems.append(f"{copy.path}: the generated lines of {', '.join(stale)} are stale")
    if update:
        lines = (["updated the generated lines of:"] + [f"  {line}" for line in updated]
                 if updated else ["every generated line is up to date"])
        return problems + lines if problems else lines, not problems
    if problems:
        return problems + [f"copies of facts written elsewhere are stale or hand-edited: run "
                           f"{UPDATE_COMMAND}"], False
    return ["every generated line is up to date"], True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=("check", "update", "write"))
    parser.add_argument("files", nargs="*", help="write: FILE OUTPUT")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(
        __file__))))
    parser.add_argument("--doc-tables")
    arguments = parser.parse_args(argv)
    try:
        facts = Facts(arguments.root, arguments.doc_tables)
        if arguments.mode == "write":
            if len(arguments.files) != 2:
                parser.error("write takes FILE OUTPUT")
            path, output = arguments.files
            path = os.path.relpath(os.path.abspath(path), arguments.root) \
                if os.path.isabs(path) else path
            new, _, _, _, problems = regenerate(facts, path, read(arguments.root, path))
            if problems:
                raise Fault("; ".join(problems))
            current = read("", output) if os.path.exists(output) else None
            if current != new:
                os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
                write("", os.path.abspath(output), new)
            return 0
        lines, fine = run(facts, arguments.mode == "update")
    except Fault as fault:
        print(f"generate.py: {fault}", file=sys.stderr)
        return 2
    print("\n".join(lines), file=sys.stdout if fine else sys.stderr)
    return 0 if fine else 1


if __name__ == "__main__":
    sys.exit(main())
