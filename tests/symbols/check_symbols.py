#!/usr/bin/env python3
"""Checks the symbols of nfcinit's images against IMAGES, the one table of
what each must export and import.

usage:
  check_symbols.py [--root DIR] [--nm NM] [--undname UNDNAME] IMAGE FILE
      Reads FILE as the entry IMAGE of the table says and prints one line
      for each fault, or one line of what it found; exits with 1 on any
      fault.  PE images and COFF objects are read here; ELF files through
      the names NM lists.  The table's .def files are read under DIR
      (default: the repository this script belongs to).
  check_symbols.py --write-probe OUTPUT HEADER...
      Writes OUTPUT, C++ that takes the address of every function the
      headers declare (each "NFCINIT_CALL Name("): compiled, it is the FILE
      of the entry "declarations", its undefined symbols the names.
"""

import argparse
import dataclasses
import os
import re
import struct
import subprocess
import sys


@dataclasses.dataclass(frozen=True)
class Exports:
    """The names of def_file, each at its ordinal; the table starts at
    ordinal_base and has one slot per export, none empty.  Each name is a
    C++ function "int <convention> Name(int, ...)" (llvm-undname); with
    c_functions, names without C++ decoration are C functions besides."""
    def_file: str
    ordinal_base: int
    convention: str
    c_functions: bool = False


@dataclasses.dataclass(frozen=True)
class Imports:
    """From the DLL of def_file's LIBRARY line, exactly the names of its
    EXPORTS, each by name; hinted: each with its ordinal there as the hint.
    A 32-bit standard-call name's @N (kernel32_x86.def) is not part of the
    name imported."""
    def_file: str
    hinted: bool = False


@dataclasses.dataclass(frozen=True)
class AnyImports:
    """Whatever the image takes from dll, as long as it is that DLL."""
    dll: str


@dataclasses.dataclass(frozen=True)
class PeImage:
    """A PE image: machine, optional-header magic, the flags it must have,
    the data directories that must be there, what it exports and what it
    imports.  other_dlls: it may import from DLLs that imports does not name,
    but never from those of never_dlls."""
    machine: str
    magic: str
    characteristics: frozenset
    dll_characteristics: frozenset = frozenset()
    directories: frozenset = frozenset()
    exports: Exports = None
    imports: tuple = ()
    other_dlls: bool = False
    never_dlls: frozenset = frozenset()


@dataclasses.dataclass(frozen=True)
class Declarations:
    """A COFF object (--write-probe) whose undefined symbols are the
    functions the headers declare: each is in exactly one of the two .def
    files, every decorated name of both is declared, and the exports have
    the ordinals 1 to N, each once, as a linker numbers its slots.  Without
    imports_def the headers declare exports only; with c_exports, the C
    functions of exports_def (nfcinit64.def's reason) are not the probe's
    to find."""
    machine: str
    exports_def: str
    imports_def: str = None
    c_exports: bool = False


@dataclasses.dataclass(frozen=True)
class ElfShared:
    """An ELF shared library whose defined dynamic symbols are exactly the
    functions of def_file's names, each once (Itanium-mangled)."""
    def_file: str


@dataclasses.dataclass(frozen=True)
class ElfStatic:
    """An ELF archive or object that needs from outside itself every
    function of needs_def's names and nothing else but the helpers."""
    needs_def: str
    helpers: frozenset


# One entry an image (or object) that a test checks.  Names and ordinals are
# read from the .def files, by their paths from the repository's root.
IMAGES = {
    "nfcinit.dll": PeImage(
        machine="i386", magic="PE32", characteristics=frozenset({"DLL"}),
        # ASLR (with the relocations that make it real), DEP, and no SEH
        # handler that could be dispatched in it at all.
        dll_characteristics=frozenset({"DYNAMIC_BASE", "NX_COMPAT", "NO_SEH"}),
        directories=frozenset({"base relocation", "resource"}),
        exports=Exports("src/nfcinit.def", ordinal_base=1, convention="__stdcall"),
        imports=(Imports("src/antinterface.def"),)),
    # Linked with nfcinit.lib: it binds by name, the ordinal only the hint.
    "msvc_host.exe": PeImage(
        machine="i386", magic="PE32", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(Imports("src/nfcinit.def", hinted=True),), other_dlls=True),
    "declarations": Declarations(
        machine="i386", exports_def="src/nfcinit.def", imports_def="src/antinterface.def"),
    # The bridge (docs/bridge.md).  nfcinit64.dll: the six operations by
    # the names nfcinit.h gives a 64-bit host, at the ordinals of
    # nfcinit.dll, and its C function of the reason; kernel32 alone below.
    # Its code addresses everything relative to itself, so ASLR needs no
    # relocations; the unwind tables let Windows walk the stack through it.
    "nfcinit64.dll": PeImage(
        machine="x86-64", magic="PE32+", characteristics=frozenset({"DLL", "LARGE_ADDRESS_AWARE"}),
        dll_characteristics=frozenset({"DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"}),
        directories=frozenset({"resource", "exception"}),
        exports=Exports("bridge/nfcinit64.def", ordinal_base=1, convention="__cdecl",
                        c_functions=True),
        imports=(Imports("bridge/kernel32_x64.def"),)),
    # The helper loads nfcinit.dll at run time: it imports kernel32 alone.
    "nfcinit-bridge32.exe": PeImage(
        machine="i386", magic="PE32", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        dll_characteristics=frozenset({"DYNAMIC_BASE", "NX_COMPAT", "NO_SEH"}),
        directories=frozenset({"base relocation", "resource"}),
        imports=(Imports("bridge/kernel32_x86.def"),)),
    "declarations-x64": Declarations(machine="x86-64", exports_def="bridge/nfcinit64.def",
                                     c_exports=True),
    # Linked with nfcinit64.lib, as a 64-bit MSVC-built host is.
    "bridge_host_msvc.exe": PeImage(
        machine="x86-64", magic="PE32+", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(Imports("bridge/nfcinit64.def", hinted=True),), other_dlls=True),
    # The Pascal binding's hosts (tests/pascal), as Free Pascal links them:
    # the one of the unit's declarations imports each export by name (no
    # hint), the one of TNfcinit loads the DLL itself.
    "pascal_static32.exe": PeImage(
        machine="i386", magic="PE32", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(Imports("src/nfcinit.def"),), other_dlls=True),
    "pascal_static64.exe": PeImage(
        machine="x86-64", magic="PE32+", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(Imports("bridge/nfcinit64.def"),), other_dlls=True),
    "pascal_loaded32.exe": PeImage(
        machine="i386", magic="PE32", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(AnyImports("kernel32.dll"),), other_dlls=True,
        never_dlls=frozenset({"nfcinit.dll", "nfcinit64.dll"})),
    "pascal_loaded64.exe": PeImage(
        machine="x86-64", magic="PE32+", characteristics=frozenset({"EXECUTABLE_IMAGE"}),
        imports=(AnyImports("kernel32.dll"),), other_dlls=True,
        never_dlls=frozenset({"nfcinit.dll", "nfcinit64.dll"})),
    "libnfcinit.so": ElfShared("src/nfcinit.def"),
    # The library cannot reach an allocator: the antenna's functions and
    # the byte copies a compiler may emit for a loop are all it needs.
    "libnfcinit.a": ElfStatic(
        needs_def="src/antinterface.def",
        helpers=frozenset({"memcpy", "memmove", "memset", "__stack_chk_fail"})),
}

MACHINES = {"i386": 0x14C, "x86-64": 0x8664}
MAGICS = {"PE32": 0x10B, "PE32+": 0x20B}
CHARACTERISTICS = {"EXECUTABLE_IMAGE": 0x0002, "LARGE_ADDRESS_AWARE": 0x0020,
                   "32BIT_MACHINE": 0x0100, "DLL": 0x2000}
DLL_CHARACTERISTICS = {"HIGH_ENTROPY_VA": 0x0020, "DYNAMIC_BASE": 0x0040, "NX_COMPAT": 0x0100,
                       "NO_SEH": 0x0400, "GUARD_CF": 0x4000}
DIRECTORIES = {"export": 0, "import": 1, "resource": 2, "exception": 3, "base relocation": 5}
COFF_EXTERNAL = 2
DECLARATION = re.compile(r"NFCINIT_CALL +([A-Za-z_][A-Za-z0-9_]*) *\(")
MSVC_FUNCTION = re.compile(r"^\?([A-Za-z_][A-Za-z0-9_]*)@@")
ITANIUM_FUNCTION = re.compile(r"^_Z([0-9]+)([A-Za-z_][A-Za-z0-9_]*)$")
DEF_EXPORT = re.compile(r"^([^ \t=]+)(=[^ \t]+)?([ \t]+@([0-9]+))?$")
STDCALL_SUFFIX = re.compile(r"@[0-9]+$")


class Unreadable(Exception):
    """A file (a .def, an image) that cannot be read as what it should be."""


# ---- .def files ----------------------------------------------------------

@dataclasses.dataclass
class Def:
    path: str
    library: str
    names: list       # in the order of the file
    ordinals: list    # the text after '@', or "" where a line gives none

    def dll(self):
        return self.library if "." in self.library else self.library + ".dll"


def read_def(root, relative):
    library, names, ordinals, in_exports = "", [], [], False
    with open(os.path.join(root, relative), encoding="utf-8") as source:
        for line in source:
            line = line.split(";", 1)[0].strip()
            words = line.split()
            if not line:
                continue
            if line == "EXPORTS":
                in_exports = True
            elif words[0] in ("LIBRARY", "NAME"):
                in_exports = False
                library = words[1] if len(words) > 1 else ""
            elif in_exports:
                match = DEF_EXPORT.match(line)
                if not match:
                    raise Unreadable(f"{relative}: cannot read the export line '{line}'")
                names.append(match.group(1))
                ordinals.append(match.group(4) or "")
    return Def(relative, library, names, ordinals)


def is_c_name(name):
    """A plain C function's name: no C++ decoration at all."""
    return re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) is not None


def msvc_operation(name):
    match = MSVC_FUNCTION.match(name)
    return match.group(1) if match else None


def itanium_function(symbol):
    match = ITANIUM_FUNCTION.match(symbol)
    return match.group(2)[:int(match.group(1))] if match else None


def plain_names(definition):
    names = []
    for name in definition.names:
        if not msvc_operation(name):
            raise Unreadable(f"{definition.path}: {name} is not a decorated C++ function name")
        names.append(msvc_operation(name))
    return names


# ---- PE images and COFF objects ------------------------------------------

class Bytes:
    def __init__(self, data):
        self.data = data

    def unpack(self, layout, offset):
        try:
            return struct.unpack_from(layout, self.data, offset)
        except struct.error as error:
            raise Unreadable(f"truncated at offset {offset:#x}") from error

    def c_string(self, offset):
        end = self.data.find(b"\0", offset)
        if offset >= len(self.data) or end < 0:
            raise Unreadable(f"no string at offset {offset:#x}")
        return self.data[offset:end].decode("latin-1")


class PeFile(Bytes):
    def __init__(self, data):
        super().__init__(data)
        if data[:2] != b"MZ":
            raise Unreadable("not a PE image (no MZ header)")
        pe_at, = self.unpack("<I", 0x3C)
        if data[pe_at:pe_at + 4] != b"PE\0\0":
            raise Unreadable("not a PE image (no PE signature)")
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = self.unpack("<HHIIIHH", pe_at + 4)
        optional_at = pe_at + 24
        self.magic, = self.unpack("<H", optional_at)
        if self.magic not in MAGICS.values():
            raise Unreadable(f"unknown optional header magic {self.magic:#x}")
        self.dll_characteristics, = self.unpack("<H", optional_at + 70)
        directories_at = optional_at + (96 if self.magic == MAGICS["PE32"] else 112)
        count, = self.unpack("<I", directories_at - 4)
        self.directories = [self.unpack("<II", directories_at + 8 * index)
                            for index in range(min(count, 16))]
        sections_at = optional_at + optional_size
        self.sections = [self.unpack("<8xIIII", sections_at + 40 * index)
                         for index in range(section_count)]

    def directory(self, name):
        index = DIRECTORIES[name]
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_at in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_at + rva - address
        raise Unreadable(f"RVA {rva:#x} is in no section")

    def rva_unpack(self, layout, rva):
        return self.unpack(layout, self.offset(rva))

    def rva_string(self, rva):
        return self.c_string(self.offset(rva))

    def exports(self):
        """(ordinal base, the address of each slot, [(ordinal, name)])."""
        rva, size = self.directory("export")
        if not size:
            return None
        (base, slot_count, name_count, slots_rva, names_rva,
         ordinals_rva) = self.rva_unpack("<16xIIIIII", rva)
        slots = [self.rva_unpack("<I", slots_rva + 4 * index)[0] for index in range(slot_count)]
        named = [(base + self.rva_unpack("<H", ordinals_rva + 2 * index)[0],
                  self.rva_string(self.rva_unpack("<I", names_rva + 4 * index)[0]))
                 for index in range(name_count)]
        return base, slots, named

    def imports(self):
        """[(DLL name, [(hint, name) or (ordinal, None)])], in the table's order."""
        rva, size = self.directory("import")
        if not size:
            return []
        wide = self.magic == MAGICS["PE32+"]
        width, by_ordinal = (8, 1 << 63) if wide else (4, 1 << 31)
        dlls = []
        while True:
            lookup, _, _, name_rva, addresses = self.rva_unpack("<IIIII", rva)
            if not (lookup or name_rva or addresses):
                return dlls
            entries, thunk = [], lookup or addresses
            while True:
                value, = self.rva_unpack("<Q" if wide else "<I", thunk)
                if not value:
                    break
                if value & by_ordinal:
                    entries.append((value & 0xFFFF, None))
                else:
                    hint, = self.rva_unpack("<H", value & 0x7FFFFFFF)
                    entries.append((hint, self.rva_string((value & 0x7FFFFFFF) + 2)))
                thunk += width
            dlls.append((self.rva_string(name_rva), entries))
            rva += 20


class CoffObject(Bytes):
    def __init__(self, data):
        super().__init__(data)
        (self.machine, section_count, _, symbols_at, symbol_count, _,
         _) = self.unpack("<HHIIIHH", 0)
        if self.machine == 0 and section_count == 0xFFFF:
            raise Unreadable("a /bigobj object, which this reader does not know")
        self.symbols_at, self.symbol_count = symbols_at, symbol_count

    def undefined(self):
        """The external symbols the object needs from elsewhere, in order."""
        strings_at = self.symbols_at + 18 * self.symbol_count
        names, index = [], 0
        while index < self.symbol_count:
            short_name, value, section, _, storage, aux_count = self.unpack(
                "<8sIhHBB", self.symbols_at + 18 * index)
            if short_name[:4] == b"\0\0\0\0":
                name = self.c_string(strings_at + struct.unpack("<I", short_name[4:])[0])
            else:
                name = short_name.rstrip(b"\0").decode("latin-1")
            # Section 0 with a value is a common symbol, which is defined.
            if section == 0 and storage == COFF_EXTERNAL and value == 0:
                names.append(name)
            index += 1 + aux_count
        return names


def read_file(path, kind):
    with open(path, "rb") as file:
        return kind(file.read())


def flag_names(value, known):
    return " ".join(name for name, bit in known.items() if value & bit) or "none"


def key_of(table, value):
    return next((name for name, known in table.items() if known == value), f"{value:#x}")


# ---- the checks ------------------------------------------------------------

class Report:
    def __init__(self):
        self.faults = []
        self.found = []

    def expect(self, condition, fault):
        if not condition:
            self.faults.append(fault)
        return condition


def check_pe(entry, path, root, tools, report):
    image = read_file(path, PeFile)
    report.expect(image.machine == MACHINES[entry.machine],
                  f"machine is {key_of(MACHINES, image.machine)}, not {entry.machine}")
    report.expect(image.magic == MAGICS[entry.magic],
                  f"optional header is {key_of(MAGICS, image.magic)}, not {entry.magic}")
    for flag in sorted(entry.characteristics):
        report.expect(image.characteristics & CHARACTERISTICS[flag],
                      f"Characteristics lacks {flag}")
    for flag in sorted(entry.dll_characteristics):
        report.expect(image.dll_characteristics & DLL_CHARACTERISTICS[flag],
                      f"DllCharacteristics lacks {flag}")
    for name in sorted(entry.directories):
        report.expect(image.directory(name)[1], f"no {name} directory")
    report.found.append(
        f"{entry.machine} {entry.magic}, {flag_names(image.characteristics, CHARACTERISTICS)}, "
        f"{flag_names(image.dll_characteristics, DLL_CHARACTERISTICS)}"
        + "".join(f", a {name} directory" for name in sorted(entry.directories)))
    if entry.exports:
        check_pe_exports(entry.exports, image, root, tools, report)
    check_pe_imports(entry, image, root, report)


def check_pe_exports(exports, image, root, tools, report):
    definition = read_def(root, exports.def_file)
    count = len(definition.names)
    table = image.exports()
    if not report.expect(table, "exports nothing"):
        return
    base, slots, named = table
    report.expect(base == exports.ordinal_base,
                  f"ordinal base is {base}, not {exports.ordinal_base}")
    report.expect(len(slots) == count,
                  f"the export address table has {len(slots)} slots, not {count}")
    for index, address in enumerate(slots):
        report.expect(address, f"empty export slot at ordinal {base + index}")
    report.expect(len(named) == count, f"exports {len(named)} names, not {count}")
    found = ", ".join(f"{ordinal}={name}" for ordinal, name in sorted(named))
    for name, ordinal in zip(definition.names, definition.ordinals):
        report.expect(ordinal.isdigit() and (int(ordinal), name) in named,
                      f"no export {name} at ordinal {ordinal or '(none)'} (found: {found})")
        if not (exports.c_functions and is_c_name(name)):
            check_undecorated(name, exports.convention, tools.undname, report)
    report.found.append(f"{count} exports of {exports.def_file} at their ordinals "
                        f"(base {base}, {len(slots)} slots, each int {exports.convention})")


def check_undecorated(name, convention, undname, report):
    operation = msvc_operation(name)
    try:
        text = subprocess.run([undname, name], capture_output=True, text=True, check=False).stdout
    except OSError as error:
        report.expect(False, f"cannot run {undname}: {error}")
        return
    wanted = re.compile(rf"^int {re.escape(convention)} {re.escape(operation or name)}\(int[,)]",
                        re.MULTILINE)
    report.expect(operation and wanted.search(text),
                  f"{name} is not int {convention} {operation or name}(int, ...): "
                  f"{text.strip().splitlines()[-1] if text.strip() else 'no output'}")


def check_pe_imports(entry, image, root, report):
    found = image.imports()
    expected = {}
    for rule in entry.imports:
        if isinstance(rule, AnyImports):
            expected[rule.dll] = None
        else:
            definition = read_def(root, rule.def_file)
            expected[definition.dll()] = (rule, definition)
    for dll, _ in found:
        report.expect(dll in expected or entry.other_dlls,
                      f"imports from {dll}, which is none of {', '.join(expected) or 'no DLL'}")
        report.expect(dll.lower() not in entry.never_dlls, f"imports from {dll}")
    for dll, rule in expected.items():
        entries = [entries for name, entries in found if name == dll]
        if not report.expect(entries, f"imports nothing from {dll}"):
            continue
        if rule is not None:
            check_imported_names(dll, entries[0], *rule, report)
    report.found.append("imports " + "; ".join(
        f"{dll}: " + " ".join(name or f"@{hint}" for hint, name in entries)
        for dll, entries in found))


def check_imported_names(dll, entries, rule, definition, report):
    by_name = {name: hint for hint, name in entries if name is not None}
    named = [STDCALL_SUFFIX.sub("", name) for name in definition.names]
    for hint, name in entries:
        report.expect(name is not None, f"imports ordinal {hint} from {dll}, not a name")
        report.expect(name is None or name in named,
                      f"imports {name} from {dll}, which {definition.path} does not name")
    for name, ordinal in zip(named, definition.ordinals):
        if not report.expect(name in by_name, f"does not import {name} from {dll} by name"):
            continue
        if rule.hinted:
            report.expect(str(by_name[name]) == ordinal,
                          f"imports {name} from {dll} with hint {by_name[name]}, "
                          f"not its ordinal {ordinal or '(none)'} of {definition.path}")


def check_declarations(entry, path, root, report):
    probe = read_file(path, CoffObject)
    # Another machine is another compiler's names, or no COFF object at all.
    if not report.expect(probe.machine == MACHINES[entry.machine],
                         f"machine is {key_of(MACHINES, probe.machine)}, not {entry.machine}"):
        return
    declared = probe.undefined()
    exports = read_def(root, entry.exports_def)
    imports = (read_def(root, entry.imports_def) if entry.imports_def
               else Def("(no imports)", "", [], []))
    for name in declared:
        report.expect(msvc_operation(name), f"{name} is not an MSVC-decorated C++ function name")
        exported, imported = name in exports.names, name in imports.names
        report.expect(not (exported and imported),
                      f"{name} is both exported ({exports.path}) and imported ({imports.path})")
        report.expect(exported or imported, f"{name} (declared in the headers) is in neither "
                                            f"{exports.path} nor {imports.path}")
    for definition in (exports, imports):
        for name in definition.names:
            if entry.c_exports and is_c_name(name):
                continue
            report.expect(name in declared,
                          f"{name} is in {definition.path} but no header declares it")
    # Ordinals 1 to N, each once, in any order.
    count, seen = len(exports.names), set()
    for ordinal in range(1, count + 1):
        report.expect(str(ordinal) in exports.ordinals,
                      f"{exports.path}: no export at ordinal @{ordinal}")
    for name, ordinal in zip(exports.names, exports.ordinals):
        if not report.expect(re.fullmatch(r"[1-9][0-9]*", ordinal) and int(ordinal) <= count,
                             f"{exports.path}: {name} needs an ordinal @1 to @{count}, "
                             f"not '{ordinal}'"):
            continue
        report.expect(ordinal not in seen, f"{exports.path}: ordinal @{ordinal} is given twice")
        seen.add(ordinal)
    report.found.append(f"the headers declare the {count} exports of {exports.path} (ordinals "
                        f"1-{count}) and the {len(imports.names)} imports of {imports.path}")


def nm_names(nm, options, path):
    result = subprocess.run([nm, *options, "--format=just-symbols", path],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise Unreadable(f"{nm} {' '.join(options)} failed: {result.stderr.strip()}")
    # An archive's member names end with ':'.
    return [line for line in result.stdout.splitlines() if line and not line.endswith(":")]


def check_elf_shared(entry, path, root, tools, report):
    operations = plain_names(read_def(root, entry.def_file))
    exported = nm_names(tools.nm, ["-D", "--defined-only"], path)
    found = []
    for symbol in exported:
        operation = itanium_function(symbol)
        if not report.expect(operation in operations, f"exports {symbol}, which is none of "
                                                      f"the operations of {entry.def_file}"):
            continue
        report.expect(operation not in found, f"exports {operation} twice")
        found.append(operation)
    for operation in operations:
        report.expect(operation in found, f"does not export {operation}")
    report.found.append("exports " + " ".join(exported))


def check_elf_static(entry, path, root, tools, report):
    functions = plain_names(read_def(root, entry.needs_def))
    defined = set(nm_names(tools.nm, ["--defined-only"], path))
    needed = sorted(set(nm_names(tools.nm, ["--undefined-only"], path)) - defined)
    for symbol in needed:
        report.expect(symbol in entry.helpers or itanium_function(symbol) in functions,
                      f"needs {symbol} from outside")
    for function in functions:
        report.expect(function in map(itanium_function, needed),
                      f"does not need {function} of {entry.needs_def}: is this the library?")
    report.found.append("needs " + " ".join(needed))


def check(image_name, path, root, tools):
    """The faults of path as the entry image_name, and a summary of it."""
    entry = IMAGES[image_name]
    report = Report()
    try:
        if isinstance(entry, PeImage):
            check_pe(entry, path, root, tools, report)
        elif isinstance(entry, Declarations):
            check_declarations(entry, path, root, report)
        elif isinstance(entry, ElfShared):
            check_elf_shared(entry, path, root, tools, report)
        else:
            check_elf_static(entry, path, root, tools, report)
    except (Unreadable, OSError) as error:
        report.faults.append(f"cannot read it: {error}")
    return report


def write_probe(output, headers):
    declared = []
    for header in headers:
        with open(header, encoding="utf-8") as source:
            declared += DECLARATION.findall(source.read())
    if not declared:
        sys.exit(f"check_symbols: no NFCINIT_CALL function in {' '.join(headers)}")
    names = ", ".join(os.path.basename(header) for header in headers)
    includes = "".join(f'#include "{os.path.basename(header)}"\n' for header in headers)
    addresses = "".join(f"    reinterpret_cast<void*>(&{name}),\n" for name in declared)
    text = (f"// Written by tests/symbols/check_symbols.py from {names}: the address of\n"
            "// every function declared there, so that this object's symbol table lists\n"
            "// their decorated names.  Nothing links it.\n"
            f"{includes}\n"
            "extern void* const kDeclared[];\n"
            f"void* const kDeclared[] = {{\n{addresses}}};\n")
    with open(output, "w", encoding="utf-8") as file:
        file.write(text)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--write-probe":
        if len(sys.argv) < 4:
            sys.exit(__doc__)
        write_probe(sys.argv[2], sys.argv[3:])
        return 0
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--undname", default="llvm-undname")
    parser.add_argument("image", choices=sorted(IMAGES))
    parser.add_argument("file")
    arguments = parser.parse_args()
    report = check(arguments.image, arguments.file, arguments.root, arguments)
    for fault in report.faults:
        print(f"{arguments.image}: {fault}")
    if report.faults:
        print(f"{arguments.image}: {arguments.file}: {len(report.faults)} fault(s)")
        return 1
    print(f"{arguments.image}: {arguments.file}: " + "; ".join(report.found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
