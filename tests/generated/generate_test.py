#!/usr/bin/env python3
"""facts/generate.py's own rules: the decorations it derives, the tables it
refuses, where it puts a new operation, and how it finds and writes the
lines of a copy.  (stale_copies_test.py runs it on a copy of the tree.)"""

import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "facts"))
import copies_c  # noqa: E402
import generate  # noqa: E402
import spelling  # noqa: E402
import table  # noqa: E402

with open(os.path.join(ROOT, "facts", "operations.toml"), encoding="utf-8") as _source:
    TABLE = _source.read()

# A new operation, added as the table's header says: after the others, at
# the next ordinal of each DLL ({nfcinit} and {nfcinit64}).
NEW = '''
[[operation]]
name = "New_Operation"
section = "link control"
group = 0x5a
codes = [0x5b]
parameters = "int handle, unsigned char p1, unsigned char count, unsigned char* data"
frame = 4
max_data = {{ bytes = 209, constant = "NFCINIT_NEW_OPERATION_MAX_DATA" }}
sent = "count+4 5a 5b p1 data…"
notes = "a test's"
nfcinit = {{ name = "?New_Operation@@YGHHEEPAE@Z", ordinal = {nfcinit} }}
nfcinit64 = {{ name = "?New_Operation@@YAHHEEPEAE@Z", ordinal = {nfcinit64} }}
'''


def with_new(text, nfcinit, nfcinit64):
    """The table's text with NEW after the last operation."""
    at = text.index("# nfcinit64.dll's own C functions")
    entry = NEW.format(nfcinit=nfcinit, nfcinit64=nfcinit64).lstrip("\n")
    return text[:at] + entry + "\n" + text[at:]


class Tree:
    """A tree holding what Facts reads, with the table's text given."""

    def __init__(self, text):
        self.root = tempfile.mkdtemp(prefix="nfcinit-generate-")
        for path in ("facts/record_header.toml", "include/nfcinit.h",
                     "include/nfcinit_loader.h"):
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            shutil.copyfile(os.path.join(ROOT, path), os.path.join(self.root, path))
        with open(os.path.join(self.root, "facts", "operations.toml"), "w",
                  encoding="utf-8") as target:
            target.write(text)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.root, ignore_errors=True)


def facts_of(text):
    with Tree(text) as tree:
        return table.Facts(tree.root)


class Decorations(unittest.TestCase):
    # (name, parameters, DLL, the decorated name as clang-cl gives it)
    CASES = [
        ("DSL_REQ", "int handle", "nfcinit", "?DSL_REQ@@YGHH@Z"),
        ("DSL_REQ", "int handle", "nfcinit64", "?DSL_REQ@@YAHH@Z"),
        ("Target", "int handle, unsigned char* out", "nfcinit", "?Target@@YGHHPAE@Z"),
        ("Target", "int handle, unsigned char* out", "nfcinit64", "?Target@@YAHHPEAE@Z"),
        ("Ant_Send", "int handle, unsigned int length, unsigned char* buffer, int wait",
         "nfcinit", "?Ant_Send@@YGHHIPAEH@Z"),
        # A type of more than one letter is written again by its index.
        ("Copy", "int handle, unsigned char* from, unsigned char* to", "nfcinit",
         "?Copy@@YGHHPAE0@Z"),
    ]

    def test_each_decoration(self):
        for name, parameters, dll, expected in self.CASES:
            with self.subTest(name=name, dll=dll):
                self.assertEqual(table.decorated(
                    name, table.parse_parameters(parameters, "test"), dll), expected)

    def test_the_table_names_what_its_parameters_decorate_to(self):
        facts = facts_of(TABLE)
        for operation in facts.operations:
            for dll, (name, _) in operation.exports.items():
                self.assertEqual(name, table.decorated(operation.name, operation.parameters,
                                                          dll))


class RefusedTables(unittest.TestCase):
    # (what is wrong, the table's text, its replacement (or several of each),
    # what the fault says)
    CASES = [
        ("a gap", 'name = "?Target@@YGHHPAE@Z", ordinal = 6',
         'name = "?Target@@YGHHPAE@Z", ordinal = 7', "the ordinals of nfcinit are 1, 2, 3, 4, 5, 7"),
        ("an ordinal twice", "nfcinit64 = { ordinal = 7 }", "nfcinit64 = { ordinal = 6 }",
         "the ordinals of nfcinit64 are 1, 2, 3, 4, 5, 6, "),
        ("out of order", ('"?DSL_REQ@@YGHH@Z", ordinal = 4', '"?WUP_REQ@@YGHH@Z", ordinal = 5'),
         ('"?DSL_REQ@@YGHH@Z", ordinal = 5', '"?WUP_REQ@@YGHH@Z", ordinal = 4'),
         "the ordinals of nfcinit are 1, 2, 3, 5, 4, 6"),
        ("parameters that are not the name's", "parameters = \"int handle, unsigned char p1, "
         "unsigned char p2\"", "parameters = \"int handle, unsigned char p1, unsigned char p2, "
         "unsigned char p3\"", "its name in nfcinit must be ?RLS_REQ@@YGHHEEE@Z"),
        ("an argument the bridge cannot carry", 'parameters = "int handle, unsigned char p1, '
         'unsigned char p2"', 'parameters = "int handle, unsigned char p1, int p2"',
         "its parameters must be unsigned char"),
        ("a type it cannot pass", 'parameters = "int handle, unsigned char p1, unsigned char p2"',
         'parameters = "int handle, char p1, unsigned char p2"',
         "cannot read the parameter 'char p1'"),
        ("no handle first", 'parameters = "int handle"\nframe = 3\nsent = "03 21 07"',
         'parameters = "unsigned char p1"\nframe = 3\nsent = "03 21 07"',
         "its first parameter must be 'int handle'"),
        ("a pointer that is neither", 'output = { bytes = 255, constant = "NFCINIT_REPLY_SIZE" }',
         "", "a pointer parameter must be its last"),
        ("a data block it does not take", 'frame = 5\nsent = "05 21 08 p1 p2"',
         'frame = 5\nmax_data = { bytes = 1, constant = "X" }\nsent = "05 21 08 p1 p2"',
         "its last two parameters must be the data block"),
        ("a command twice", "codes = [0x09]", "codes = [0x07]", "the same group and code"),
        ("a frame past its length byte", "bytes = 208", "bytes = 251",
         "must be 3 to 255 bytes"),
    ]

    def test_each_fault_is_named(self):
        for what, texts, planted, message in self.CASES:
            with self.subTest(what):
                changed = TABLE
                for text, instead in zip(*((texts, planted) if isinstance(texts, tuple)
                                           else ((texts,), (planted,)))):
                    self.assertIn(text, changed)
                    changed = changed.replace(text, instead, 1)
                with self.assertRaises(table.Fault) as raised:
                    facts_of(changed)
                self.assertIn(message, str(raised.exception))


class NewOperation(unittest.TestCase):
    def setUp(self):
        now = facts_of(TABLE)
        self.ordinal = len(now.operations) + 1
        self.ordinal64 = len(now.operations) + len(now.functions) + 1
        self.facts = facts_of(with_new(TABLE, self.ordinal, self.ordinal64))

    def test_it_takes_the_next_ordinal_of_each_dll(self):
        nfcinit = copies_c.write_def(self.facts, "nfcinit")
        nfcinit64 = copies_c.write_def(self.facts, "nfcinit64")
        self.assertRegex(nfcinit, rf"\n    \?New_Operation@@YGHHEEPAE@Z +@{self.ordinal}\n")
        # The bridge's own functions keep theirs.
        self.assertRegex(nfcinit64, rf"\n    \?New_Operation@@YAHHEEPEAE@Z +@{self.ordinal64}\n")
        self.assertRegex(nfcinit64, r"\n    Nfcinit_Bridge_Error +@7\n")
        names64 = spelling.BLOCKS["x64-names-c"](self.facts)
        self.assertIn(f"#define NFCINIT_NEW_OPERATION_ORDINAL {self.ordinal64}\n", names64)
        self.assertIn(f"#define NFCINIT_EXPORT_COUNT {self.ordinal}\n", names64)
        self.assertIn("X(New_Operation, NFCINIT_NEW_OPERATION_EXPORT, "
                      "NFCINIT_NEW_OPERATION_ORDINAL)\n", names64)

    def test_every_layer_carries_it(self):
        index = self.ordinal - 1
        # (block, what it must hold for the new operation)
        expected = [
            ("limits-c", "#define NFCINIT_NEW_OPERATION_MAX_DATA 209\n"),
            ("operation-fields-c", "  Nfcinit_New_Operation_Function New_Operation;\n"),
            ("operation-pointers-c", "NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_New_Operation_Function, "
                                     f"functions[{index}]);"),
            ("bridge-operations-cpp", f"  kNewOperation = {self.ordinal},\n"),
            ("bridge-forwards-cpp", "  Take_Data(&call, count, data, "
                                    "NFCINIT_NEW_OPERATION_MAX_DATA);\n"),
            ("helper-calls-cpp", "      result = dll.New_Operation(handle, a[0], count, data);\n"),
            ("commands-cpp", '{Command::kNewOperation, 0x5a, 0x5b, "New_Operation", 4, 213},'),
            ("commands-lua", '[0x5a5b] = {name = "New_Operation", min = 4, max = 213, data = 4},'),
            ("library-fields-cpp", "  decltype(&New_Operation) new_operation = nullptr;\n"),
            ("fixture-operations-cpp", "#ifndef PLANT_NO_NEW_OPERATION\nint New_Operation(int "
                                       "handle, unsigned char, unsigned char, unsigned char*) {"),
            ("exports-python", '"New_Operation": (ctypes.c_int, Byte, Byte, BytePointer),'),
            ("x64-exports-python", f'Export("New_Operation", "?New_Operation@@YAHHEEPEAE@Z", '
                                   f"{self.ordinal64},"),
            ("exports-csharp", "public static extern int New_Operation(int handle, byte p1, "
                               "byte count,"),
            ("native64-csharp", "return NativeMethods64.New_Operation(handle, p1, count, data);"),
            ("functions-pascal", "function New_Operation(Handle: Integer; P1, Count: Byte; "
                                 "Data: PByte): Integer; stdcall;"),
            ("x64-exports-pascal", f"NFCINIT_NEW_OPERATION_ORDINAL = {self.ordinal64};"),
            ("exports-markdown", f"| {self.ordinal} | `?New_Operation@@YGHHEEPAE@Z` | "
                                 "`int New_Operation(int handle, unsigned char p1, unsigned char "
                                 "count, unsigned char* data)` | 16 |"),
            ("operations-markdown", "| `New_Operation(h, p1, count, data)` | "
                                    "`count+4 5a 5b p1 data…` | a test's |"),
        ]
        for name, text in expected:
            with self.subTest(name):
                self.assertIn(text, spelling.BLOCKS[name](self.facts))


class Blocks(unittest.TestCase):
    def setUp(self):
        self.facts = facts_of(TABLE)

    def test_a_block_is_written_anew_and_what_is_outside_kept(self):
        text = "a\n// generated:begin limits-c\nstale\n// generated:end limits-c\nb\n"
        new, found, stale, outside, problems = generate.regenerate(self.facts, "x.h", text)
        limits = "".join(f"#define {limit.constant} {limit.bytes}\n"
                         for limit in self.facts.data_limits())
        self.assertIn("#define NFCINIT_DEP_MAX_DATA 208\n", limits)
        self.assertEqual(new, f"a\n// generated:begin limits-c\n{limits}// generated:end "
                              "limits-c\nb\n")
        self.assertEqual((found, stale, problems), (["limits-c"], ["limits-c"], []))
        self.assertEqual(outside, "a\n// generated:begin limits-c\n// generated:end limits-c\nb\n")

    def test_what_an_update_cannot_mend(self):
        # (text, what is wrong with it)
        cases = [
            ("// generated:begin limits-c\nx\n", "x.h: no generated:end limits-c after its "
                                                 "generated:begin line"),
            ("// generated:begin no-such\n// generated:end no-such\n",
             "x.h: generated:begin no-such names no block of facts/generate.py"),
        ]
        for text, message in cases:
            with self.subTest(message):
                self.assertEqual(generate.regenerate(self.facts, "x.h", text)[4], [message])

    def test_a_declaration_is_written_where_it_stands(self):
        parameters = {"RLS_REQ": table.parse_parameters(
            "int handle, unsigned char first, unsigned char second", "test"),
            "DSL_REQ": table.parse_parameters("int handle", "test")}
        text = ("/* RLS_REQ: release */\nNFCINIT_EXPORT int NFCINIT_CALL RLS_REQ(int handle,\n"
                "    unsigned char p1, unsigned char p2);\n/* after */\n")
        new, missing = generate.rewrite_declarations(text, parameters)
        self.assertEqual(new, "/* RLS_REQ: release */\nNFCINIT_EXPORT int NFCINIT_CALL "
                              "RLS_REQ(int handle, unsigned char first, unsigned char second);\n"
                              "/* after */\n")
        self.assertEqual(missing, ["DSL_REQ"])

    def test_lines_break_as_clang_format_breaks_them(self):
        items = [f"unsigned char p{n}" for n in range(1, 12)]
        text = spelling.wrapped("int NFCINIT_CALL Long(", items, ");")
        lines = text.splitlines()
        self.assertEqual(lines[0], "int NFCINIT_CALL Long(unsigned char p1, unsigned char p2, "
                                   "unsigned char p3, unsigned char p4,")
        self.assertTrue(all(line.startswith(" " * len("int NFCINIT_CALL Long(")) and
                            len(line) <= spelling.LIMIT for line in lines[1:]))
        self.assertEqual(spelling.wrapped("f(", [], ");"), "f();\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
