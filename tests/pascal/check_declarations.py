#!/usr/bin/env python3
"""Checks bindings/pascal/Nfcinit.pas against the .def files and nfcinit.h.

For each of the unit's two builds (32-bit, and 64-bit: NFCINIT_64 defined),
as its conditional directives select them:
  - the DLL it names is the LIBRARY of src/nfcinit.def (bridge/nfcinit64.def);
  - each operation of the .def is declared once, under its C name, as an
    `external NFCINIT_DLL name NFCINIT_<OP>_EXPORT` function, and so is each
    C function of the .def (Nfcinit_Bridge_Error); no other external;
  - each such constant holds the .def's name, and NFCINIT_<OP>_ORDINAL its
    ordinal;
  - each declaration has the parameters and result of nfcinit.h, as Pascal
    types of the same size and signedness on both Windows targets, passed
    by value, in the convention of the .def's names (stdcall; a C function:
    cdecl);
  - TNfcinitOperations has a field of the same shape for each, and
    TNfcinit binds each by its own name and ordinal constants;
  - the data limits equal nfcinit.h's.

usage: check_declarations.py [--root DIR] [--unit FILE]
  DIR: the repository (default: the one this script belongs to); FILE: the
  unit (default: DIR/bindings/pascal/Nfcinit.pas).  Prints one line for each
  fault, or one line of what it checked; exits with 1 on any fault.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "symbols"))
from check_symbols import Unreadable, is_c_name, msvc_operation, read_def  # noqa: E402

# Pascal types against C's, by size and signedness on 32- and 64-bit
# Windows (Delphi, and Free Pascal in its Delphi mode: Integer is 32 bits).
PASCAL_TYPES = {
    "integer": "int", "longint": "int", "int32": "int",
    "cardinal": "unsigned int", "longword": "unsigned int", "uint32": "unsigned int",
    "byte": "unsigned char", "uint8": "unsigned char",
    "pbyte": "unsigned char*",
    "pansichar": "const char*",
}
BUILDS = {"32-bit": {"FPC", "WIN32", "CPU386"}, "64-bit": {"FPC", "WIN64", "CPU64"}}
DEFS = {"32-bit": "src/nfcinit.def", "64-bit": "bridge/nfcinit64.def"}
LIMITS = ("NFCINIT_FAILED", "NFCINIT_FIND_TARGET_MAX_DATA", "NFCINIT_DEP_MAX_DATA")


class Report:
    def __init__(self):
        self.faults = []

    def expect(self, condition, fault):
        if not condition:
            self.faults.append(fault)
        return condition


# ---- nfcinit.h -----------------------------------------------------------

def c_parameters(text):
    """'int handle, unsigned char* data' -> [('int', 'handle'), ('unsigned char*', 'data')]."""
    if text.strip() in ("", "void"):
        return []
    parameters = []
    for parameter in text.split(","):
        match = re.match(r"^\s*(.*?)\s*([A-Za-z_][A-Za-z0-9_]*)\s*$", parameter)
        parameters.append((re.sub(r"\s*\*", "*", match.group(1)), match.group(2)))
    return parameters


def read_header(path):
    """The functions of nfcinit.h: name -> (result, parameters), and its #defines."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    functions = {}
    for result, name, parameters in re.findall(
            r"(int|const char\*)\s+(?:NFCINIT_CALL\s+)?([A-Za-z_][A-Za-z0-9_]*)\s*\(([^)]*)\)\s*;",
            text):
        functions[name] = (result, c_parameters(parameters))
    defines = dict(re.findall(r"^#define\s+(NFCINIT_[A-Z0-9_]+)\s+\(?(-?[0-9]+)\)?\s*$", text,
                              re.MULTILINE))
    return functions, defines


# ---- the unit --------------------------------------------------------------

def tokens(text):
    """Pascal tokens: words, numbers, strings, punctuation and {$...}
    directives; comments dropped."""
    pattern = re.compile(r"""
        (?P<directive>\{\$[^}]*\})
      | (?P<comment>\{[^}]*\}|\(\*.*?\*\)|//[^\n]*)
      | (?P<string>(?:'[^']*')+)
      | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
      | (?P<number>\$[0-9A-Fa-f]+|[0-9]+)
      | (?P<symbol>:=|\.\.|[^\sA-Za-z0-9_])
      | (?P<space>\s+)""", re.VERBOSE | re.DOTALL)
    for match in pattern.finditer(text):
        kind = match.lastgroup
        if kind not in ("comment", "space"):
            yield kind, match.group()


def selected(text, defined):
    """The tokens a build with these symbols defined compiles."""
    defined = set(defined)
    stack = []  # (taking, took a branch)
    for kind, value in tokens(text):
        taking = all(state[0] for state in stack)
        if kind == "directive":
            match = re.match(r"\{\$(\w+)\s*(\w*)", value)
            word, symbol = match.group(1).upper(), match.group(2).upper()
            if word in ("IFDEF", "IFNDEF"):
                condition = (symbol in defined) == (word == "IFDEF")
                stack.append((condition, condition))
            elif word == "ELSE":
                _, took = stack.pop()
                stack.append((not took, True))
            elif word == "ENDIF":
                stack.pop()
            elif word == "DEFINE" and taking:
                defined.add(symbol)
            continue
        if taking:
            yield kind, value


def pascal_string(value):
    return value[1:-1].replace("''", "'")


class Unit:
    """What one build of the unit declares."""

    def __init__(self, text, defined):
        self.constants = {}
        self.functions = {}   # name -> declaration
        self.types = {}       # name -> function type
        self.records = {}     # name -> [(field, type)]
        self.bindings = {}    # field of FOperations -> (name constant, ordinal constant)
        words = list(selected(text, defined))
        lowered = [value.lower() if kind == "word" else value for kind, value in words]
        split = lowered.index("implementation") if "implementation" in lowered else len(words)
        self._read_interface(words[:split])
        self._read_bindings(words[split:])

    def _read_interface(self, words):
        i = 0
        section = None
        while i < len(words):
            kind, value = words[i]
            word = value.lower() if kind == "word" else None
            if word in ("const", "type", "var"):
                section = word
                i += 1
            elif word in ("function", "procedure") and (i == 0 or words[i - 1][1] != "="):
                i = self._read_function(words, i)
            elif section == "const" and kind == "word" and words[i + 1][1] == "=":
                i = self._read_constant(words, i)
            elif section == "type" and kind == "word" and words[i + 1][1] == "=":
                i = self._read_type(words, i)
            else:
                i += 1

    def _read_constant(self, words, i):
        name = words[i][1]
        end = i + 2
        while words[end][1] != ";":
            end += 1
        value = words[i + 2:end]
        if all(kind == "string" or text == "+" for kind, text in value):
            self.constants[name] = "".join(pascal_string(text) for kind, text in value
                                           if kind == "string")
        elif [text for _, text in value][:1] == ["-"] and len(value) == 2:
            self.constants[name] = "-" + value[1][1]
        elif len(value) == 1 and value[0][0] in ("number", "word"):
            self.constants[name] = value[0][1]
        return end + 1

    def _signature(self, words, i):
        """From the word after 'function' (or '('): the parameters, the
        result and the directives up to the end of the declaration.  Returns
        (parameters, result, directives, next index)."""
        parameters = []
        if words[i][1] == "(":
            end = i + 1
            depth = 1
            while depth:
                depth += {"(": 1, ")": -1}.get(words[end][1], 0)
                end += 1
            parameters = parse_parameters(words[i + 1:end - 1])
            i = end
        result = None
        if words[i][1] == ":":
            result = words[i + 1][1]
            i += 2
        directives = []
        while i < len(words) and words[i][1] == ";":
            i += 1
            if i >= len(words) or words[i][0] != "word" or words[i][1].lower() not in (
                    "stdcall", "cdecl", "register", "pascal", "safecall", "external",
                    "overload", "inline", "deprecated"):
                break
            start = i
            while words[i][1] != ";":
                i += 1
            directives.append([text for _, text in words[start:i]])
        return parameters, result, directives, i

    def _read_function(self, words, i):
        name = words[i + 1][1]
        parameters, result, directives, i = self._signature(words, i + 2)
        self.functions.setdefault(name, []).append((parameters, result, directives))
        return i

    def _read_type(self, words, i):
        name = words[i][1]
        kind = words[i + 2][1].lower()
        if kind in ("function", "procedure"):
            parameters, result, directives, end = self._signature(words, i + 3)
            self.types[name] = (parameters, result, directives)
            return end
        if kind == "record":
            fields = []
            j = i + 3
            while words[j][1].lower() != "end":
                if words[j][0] == "word" and words[j + 1][1] == ":":
                    fields.append((words[j][1], words[j + 2][1]))
                    j += 3
                else:
                    j += 1
            self.records[name] = fields
            return j + 1
        if kind == "class":
            # Its methods are not the DLL's functions: skip to its end.
            j = i + 3
            if words[j][1] == "(":
                while words[j][1] != ")":
                    j += 1
                j += 1
            if words[j][1] == ";":
                return j + 1
            while words[j][1].lower() != "end":
                j += 1
            return j + 1
        return i + 1

    def _read_bindings(self, words):
        texts = [text for _, text in words]
        for i in range(len(texts) - 1):
            if texts[i] == "FOperations" and texts[i + 1] == "." and texts[i + 3] == ":=":
                call = texts[i + 4:i + 12]
                # FOperations.X := TType(Bound(NAME, ORDINAL))
                if len(call) == 8 and call[1] == "(" and call[3] == "(" and call[5] == ",":
                    self.bindings.setdefault(texts[i + 2], []).append((call[4], call[6]))


def parse_parameters(words):
    """The words inside a parameter list -> [(name, type, modifier)]."""
    parameters = []
    group = []
    for kind, value in words + [("symbol", ";")]:
        if value == ";":
            if group:
                texts = [text for _, text in group]
                modifier = texts[0].lower() if texts[0].lower() in ("var", "out", "const") else ""
                if modifier:
                    texts = texts[1:]
                colon = texts.index(":") if ":" in texts else len(texts)
                kind_of = " ".join(texts[colon + 1:])
                for name in texts[:colon]:
                    if name != ",":
                        parameters.append((name, kind_of, modifier))
            group = []
        else:
            group.append((kind, value))
    return parameters


# ---- the checks --------------------------------------------------------------

def c_type(pascal):
    return PASCAL_TYPES.get(pascal.lower())


def check_shape(what, declared, header, convention, report):
    """declared: (parameters, result, directives) against header's (result,
    parameters)."""
    parameters, result, directives = declared
    wanted_result, wanted = header
    conventions = [words[0].lower() for words in directives
                   if words[0].lower() in ("stdcall", "cdecl", "register", "pascal", "safecall")]
    report.expect(conventions == [convention],
                  f"{what}: the convention is {' '.join(conventions) or 'none (register)'}, "
                  f"not {convention}")
    report.expect(result is not None and c_type(result) == wanted_result,
                  f"{what}: the result is {result or 'none'} "
                  f"({c_type(result or '') or 'not a type of the table'}), "
                  f"nfcinit.h has {wanted_result}")
    if not report.expect(len(parameters) == len(wanted),
                         f"{what}: {len(parameters)} parameters, nfcinit.h has {len(wanted)}"):
        return
    for number, ((name, kind, modifier), (c_kind, c_name)) in enumerate(
            zip(parameters, wanted), start=1):
        report.expect(not modifier, f"{what}: parameter {number} ({name}) is {modifier}: it "
                                    f"passes a pointer, nfcinit.h passes {c_kind} {c_name}")
        report.expect(c_type(kind) == c_kind,
                      f"{what}: parameter {number} ({name}) is {kind} "
                      f"({c_type(kind) or 'not a type of the table'}), nfcinit.h has "
                      f"{c_kind} {c_name}")


def check_build(build, unit, definition, functions, defines, report):
    dll = unit.constants.get("NFCINIT_DLL")
    report.expect(dll == definition.dll(),
                  f"{build}: NFCINIT_DLL is {dll}, not {definition.dll()} ({definition.path})")
    names = {}
    for name, ordinal in zip(definition.names, definition.ordinals):
        c_function = is_c_name(name)
        operation = name if c_function else msvc_operation(name)
        short = re.sub(r"^Nfcinit_", "", operation).upper()
        names[operation] = short
        for constant, value in ((f"NFCINIT_{short}_EXPORT", name),
                                (f"NFCINIT_{short}_ORDINAL", ordinal)):
            report.expect(unit.constants.get(constant) == value,
                          f"{build}: {constant} is {unit.constants.get(constant)}, "
                          f"{definition.path} has {value}")
        header = functions.get(operation)
        if not report.expect(header, f"{build}: nfcinit.h declares no {operation}"):
            continue
        convention = "cdecl" if c_function else "stdcall"
        declared = unit.functions.get(operation, [])
        if report.expect(len(declared) == 1,
                         f"{build}: {operation} is declared {len(declared)} times, not once"):
            externals = [words for words in declared[0][2] if words[0].lower() == "external"]
            wanted = ["external", "NFCINIT_DLL", "name", f"NFCINIT_{short}_EXPORT"]
            report.expect(externals == [wanted], f"{build}: {operation} is "
                          f"{' '.join(externals[0]) if externals else 'not external'}, "
                          f"not {' '.join(wanted)}")
            check_shape(f"{build}: {operation}", declared[0], header, convention, report)
        field = "Bridge_Error" if c_function else operation
        fields = dict(unit.records.get("TNfcinitOperations", []))
        if report.expect(field in fields, f"{build}: TNfcinitOperations has no {field}"):
            kind = unit.types.get(fields[field])
            if report.expect(kind, f"{build}: TNfcinitOperations.{field} is {fields[field]}, "
                                   "not a function type of the unit"):
                check_shape(f"{build}: {fields[field]}", kind, header, convention, report)
        bound = unit.bindings.get(field, [])
        report.expect(bound == [(f"NFCINIT_{short}_EXPORT", f"NFCINIT_{short}_ORDINAL")],
                      f"{build}: TNfcinit binds {field} by "
                      f"{', '.join(' and '.join(pair) for pair in bound) or 'nothing'}, not by "
                      f"NFCINIT_{short}_EXPORT and NFCINIT_{short}_ORDINAL")
    for operation, declared in unit.functions.items():
        external = any(words[0].lower() == "external" for _, _, directives in declared
                       for words in directives)
        report.expect(not external or operation in names,
                      f"{build}: {operation} is external, but {definition.path} exports no "
                      "such function")
    for name in LIMITS:
        report.expect(unit.constants.get(name) == defines.get(name),
                      f"{build}: {name} is {unit.constants.get(name)}, nfcinit.h has "
                      f"{defines.get(name)}")
    return len(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    parser.add_argument("--unit")
    options = parser.parse_args()
    unit_path = options.unit or os.path.join(options.root, "bindings", "pascal", "Nfcinit.pas")
    report = Report()
    try:
        functions, defines = read_header(os.path.join(options.root, "include", "nfcinit.h"))
        with open(unit_path, encoding="utf-8") as source:
            text = source.read()
        counted = []
        for build, defined in BUILDS.items():
            definition = read_def(options.root, DEFS[build])
            counted.append(f"{check_build(build, Unit(text, defined), definition, functions, defines, report)} "
                           f"of {definition.path}")
    except (OSError, Unreadable, IndexError, ValueError) as error:
        report.expect(False, f"cannot read the declarations: {error}")
    for fault in report.faults:
        print(f"{unit_path}: {fault}")
    if report.faults:
        return 1
    print(f"{unit_path}: the declarations of {' and '.join(counted)} match nfcinit.h")
    return 0


if __name__ == "__main__":
    sys.exit(main())
