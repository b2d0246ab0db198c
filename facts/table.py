"""The facts, read and checked: the operations and what nfcinit.dll
imports (facts/operations.toml), the pcapng record header
(facts/record_header.toml), the version (include/nfcinit.h),
NFCINIT_ANTENNA (include/nfcinit_loader.h), and the simulated module's
settings and status codes (as nfcinit_doc_tables prints them)."""

import dataclasses
import json
import os
import re
import subprocess
import tomllib


class Fault(Exception):
    """The table, or a fact it needs, cannot be read as it must be."""


# ---- the facts ---------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class Parameter:
    type: str  # "int", "unsigned int", "unsigned char" or "unsigned char*"
    name: str

    def c(self):
        return f"{self.type} {self.name}"


@dataclasses.dataclass(frozen=True)
class Limit:
    bytes: int
    constant: str  # NFCINIT_DEP_MAX_DATA


@dataclasses.dataclass(frozen=True)
class Operation:
    name: str
    section: str
    group: int
    codes: tuple
    parameters: tuple
    frame: int
    max_data: Limit  # or None
    output: Limit  # or None
    sent: str
    notes: str
    exports: dict  # DLL -> (decorated name, ordinal)

    @property
    def byte_arguments(self):
        """The unsigned char parameters but a data block's count."""
        taken = self.parameters[1:-2] if self.max_data else self.parameters[1:]
        return tuple(p for p in taken if p.type == "unsigned char")

    @property
    def count(self):
        return self.parameters[-2] if self.max_data else None

    @property
    def buffer(self):
        """The last parameter when it is a pointer: the data, or the output."""
        return self.parameters[-1] if self.parameters[-1].type.endswith("*") else None


@dataclasses.dataclass(frozen=True)
class Function:
    """A C function of nfcinit64.dll (the bridge's reason)."""
    name: str
    declaration: str
    about: str
    ordinal: int


@dataclasses.dataclass(frozen=True)
class Import:
    name: str
    parameters: tuple
    decorated: str


@dataclasses.dataclass(frozen=True)
class Dll:
    key: str
    def_file: str
    library: str
    about: str


@dataclasses.dataclass(frozen=True)
class Header_Field:
    name: str
    at: int
    size: int
    signed: bool
    value: int  # or None
    codes: tuple
    shows: tuple  # the codes' names as shown
    known: int  # or None
    holds: str


TYPES = ("int", "unsigned int", "unsigned char", "unsigned char*")
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
PARAMETER = re.compile(r"^(int|unsigned int|unsigned char|unsigned char\s*\*)\s*([A-Za-z_]\w*)$")


def parse_parameters(text, where):
    parameters = []
    for piece in text.split(","):
        piece = " ".join(piece.split())
        match = PARAMETER.match(piece)
        if not match:
            raise Fault(f"{where}: cannot read the parameter '{piece}' (its type must be one "
                        f"of {', '.join(TYPES)})")
        parameters.append(Parameter(re.sub(r"\s*\*", "*", match.group(1)), match.group(2)))
    return tuple(parameters)


def decorated(name, parameters, dll):
    """The MSVC decoration of "int NAME(parameters)": __stdcall (YG) in
    nfcinit.dll, the one x64 convention (YA, __ptr64 pointers) in
    nfcinit64.dll.  An argument type longer than one letter is written
    once, then by its index among such types."""
    x64 = dll == "nfcinit64"
    letters = {"int": "H", "unsigned int": "I", "unsigned char": "E",
               "unsigned char*": "PEAE" if x64 else "PAE"}
    seen = []
    arguments = ""
    for parameter in parameters:
        letter = letters[parameter.type]
        if len(letter) > 1 and letter in seen:
            letter = str(seen.index(letter))
        elif len(letter) > 1:
            seen.append(letter)
        arguments += letter
    return f"?{name}@@{'YA' if x64 else 'YG'}H{arguments + '@' if arguments else 'X'}Z"


def limit(entry, key, where):
    value = entry.get(key)
    if value is None:
        return None
    if not isinstance(value.get("bytes"), int) or not NAME.match(value.get("constant", "")):
        raise Fault(f"{where}: {key} needs bytes (a number) and constant (a name)")
    return Limit(value["bytes"], value["constant"])


def read_operation(entry):
    name = entry.get("name", "")
    where = f"facts/operations.toml, operation {name or '(unnamed)'}"
    if not NAME.match(name):
        raise Fault(f"{where}: its name must be a C++ name")
    for key in ("section", "group", "codes", "parameters", "frame", "sent", "notes", "nfcinit",
                "nfcinit64"):
        if key not in entry:
            raise Fault(f"{where}: it has no {key}")
    parameters = parse_parameters(entry["parameters"], where)
    operation = Operation(
        name=name, section=entry["section"], group=entry["group"], codes=tuple(entry["codes"]),
        parameters=parameters, frame=entry["frame"], max_data=limit(entry, "max_data", where),
        output=limit(entry, "output", where), sent=entry["sent"], notes=entry["notes"],
        exports={dll: (entry[dll].get("name"), entry[dll].get("ordinal"))
                 for dll in ("nfcinit", "nfcinit64")})
    if parameters[0] != Parameter("int", "handle"):
        raise Fault(f"{where}: its first parameter must be 'int handle'")
    pointers = [p for p in parameters if p.type.endswith("*")]
    if operation.max_data and operation.output:
        raise Fault(f"{where}: it has both max_data and output")
    if operation.max_data and (len(parameters) < 3 or parameters[-2].type != "unsigned char"
                               or parameters[-1].type != "unsigned char*"):
        raise Fault(f"{where}: with max_data its last two parameters must be the data block: "
                    "unsigned char COUNT, unsigned char* DATA")
    if operation.output and parameters[-1].type != "unsigned char*":
        raise Fault(f"{where}: with output its last parameter must be the buffer: "
                    "unsigned char* NAME")
    if len(pointers) > 1 or (pointers and not (operation.max_data or operation.output)):
        raise Fault(f"{where}: a pointer parameter must be its last, the data (max_data) or the "
                    "buffer it fills (output)")
    others = parameters[1:-2] if operation.max_data else \
        parameters[1:-1] if operation.output else parameters[1:]
    if any(p.type != "unsigned char" for p in others):
        raise Fault(f"{where}: but the handle and its data block or buffer, its parameters must "
                    "be unsigned char: the bridge hands its arguments over as bytes")
    if not all(0 <= byte <= 0xFF for byte in (operation.group,) + operation.codes) or \
            not operation.codes:
        raise Fault(f"{where}: its group and codes must be bytes")
    most = operation.frame + (operation.max_data.bytes if operation.max_data else 0)
    if not 3 <= operation.frame <= most <= 0xFF:
        raise Fault(f"{where}: its frame (with the most data) must be 3 to 255 bytes, as its "
                    "length byte counts it")
    for dll, (exported, ordinal) in operation.exports.items():
        wanted = decorated(name, parameters, dll)
        if exported != wanted:
            raise Fault(f"{where}: its name in {dll} must be {wanted}, the decoration of its "
                        f"parameters, not {exported} (a name never changes: an operation whose "
                        "parameters change is another operation)")
        if not isinstance(ordinal, int):
            raise Fault(f"{where}: it has no ordinal in {dll}")
    return operation


def read_table(root):
    path = os.path.join(root, "facts", "operations.toml")
    try:
        with open(path, "rb") as source:
            table = tomllib.load(source)
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise Fault(f"facts/operations.toml: {error}") from error
    dlls = {key: Dll(key, table[key]["def"], table[key]["library"], table[key]["about"].strip())
            for key in ("nfcinit", "nfcinit64", "antinterface")}
    operations = tuple(read_operation(entry) for entry in table.get("operation", []))
    functions = tuple(Function(entry["name"], entry["declaration"], entry["about"],
                               entry["nfcinit64"]["ordinal"])
                      for entry in table.get("bridge_function", []))
    imports = []
    for entry in table.get("import", []):
        where = f"facts/operations.toml, import {entry.get('name')}"
        parameters = parse_parameters(entry["parameters"], where)
        wanted = decorated(entry["name"], parameters, "nfcinit")
        if entry["nfcinit"]["name"] != wanted:
            raise Fault(f"{where}: its name must be {wanted}, not {entry['nfcinit']['name']}")
        imports.append(Import(entry["name"], parameters, wanted))
    names = [operation.name for operation in operations] + [f.name for f in functions]
    if len(set(names)) != len(names):
        raise Fault("facts/operations.toml: a name is given twice")
    commands = [(operation.group, code) for operation in operations for code in operation.codes]
    if len(set(commands)) != len(commands):
        raise Fault("facts/operations.toml: two operations have the same group and code")
    # The ordinal rule: each DLL's exports are 1 to N, each once, and the
    # operations, listed in the order they were added, rise in both.
    for dll in ("nfcinit", "nfcinit64"):
        rising = [operation.exports[dll][1] for operation in operations]
        ordinals = rising + ([f.ordinal for f in functions] if dll == "nfcinit64" else [])
        if sorted(ordinals) != list(range(1, len(ordinals) + 1)) or rising != sorted(rising):
            raise Fault(f"facts/operations.toml: the ordinals of {dll} are "
                        f"{', '.join(map(str, ordinals))}: each DLL numbers its exports 1, 2, "
                        "3, ... without a gap, in the order they were added (the operations' "
                        "order here), and a new one takes the next ordinal of each DLL")
    return dlls, operations, functions, tuple(imports)


def read_record_header(root):
    path = os.path.join(root, "facts", "record_header.toml")
    try:
        with open(path, "rb") as source:
            table = tomllib.load(source)
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise Fault(f"facts/record_header.toml: {error}") from error
    fields = []
    at = 0
    for entry in table["field"]:
        if entry.get("size") not in (1, 4) or not NAME.match(entry.get("name", "")):
            raise Fault(f"facts/record_header.toml: the field {entry.get('name')} needs a name "
                        "and a size of 1 or 4")
        fields.append(Header_Field(entry["name"], at, entry["size"], entry.get("signed", False),
                                   entry.get("value"), tuple(entry.get("codes", ())),
                                   tuple(entry.get("shows", entry.get("codes", ()))),
                                   entry.get("known"), entry["holds"]))
        at += entry["size"]
    return tuple(fields)


def read_define(root, header, pattern, what):
    with open(os.path.join(root, header), encoding="utf-8") as source:
        match = re.search(pattern, source.read(), re.MULTILINE)
    if not match:
        raise Fault(f"{header} has no {what}")
    return match


class Facts:
    def __init__(self, root, doc_tables=None):
        self.root = root
        self.dlls, self.operations, self.functions, self.imports = read_table(root)
        self.record_header = read_record_header(root)
        self.version = ".".join(
            read_define(root, "include/nfcinit.h", rf"^#define NFCINIT_VERSION_{part} +([0-9]+)$",
                        f"line #define NFCINIT_VERSION_{part} <number>").group(1)
            for part in ("MAJOR", "MINOR", "PATCH"))
        self.antenna_variable = read_define(
            root, "include/nfcinit_loader.h", r'^#define NFCINIT_ANTENNA_VARIABLE "([A-Z_]+)"$',
            "NFCINIT_ANTENNA_VARIABLE").group(1)
        self._doc_tables = doc_tables
        self._tables = None

    def exports(self, dll):
        """(ordinal, name, operation) of each operation in dll, in order."""
        return [(operation.exports[dll][1], operation.exports[dll][0], operation)
                for operation in self.operations]

    def data_limits(self):
        return [operation.max_data for operation in self.operations if operation.max_data]

    def limits(self):
        """The data limits, then the sizes of the buffers operations fill."""
        return self.data_limits() + [op.output for op in self.operations if op.output]

    def commands(self):
        """Each command: (operation, code), by group and code."""
        rows = [(operation, code) for operation in self.operations for code in operation.codes]
        return sorted(rows, key=lambda row: (row[0].group, row[1]))

    def doc_tables(self):
        """The settings and the status codes, as nfcinit_doc_tables prints them."""
        if self._tables is None:
            if not self._doc_tables:
                raise Fault("the tables of the settings and the status codes need "
                            "--doc-tables <nfcinit_doc_tables>")
            done = subprocess.run([self._doc_tables], capture_output=True, check=False)
            if done.returncode != 0:
                raise Fault(f"{self._doc_tables} failed ({done.returncode})")
            self._tables = json.loads(done.stdout.decode("utf-8"))
        return self._tables
