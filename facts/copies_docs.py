"""The copies in the docs' tables and in the Wireshark dissector."""

import json

from copies_bindings import csharp_name
from spelling import block, hex_byte, pascal_case


# -- docs/

def argument_bytes(parameters):
    # A standard-call function takes four bytes of the stack for each of
    # these (a byte is passed in a whole slot).
    return 4 * len(parameters)


def signature_text(operation):
    return f"int {operation.name}({', '.join(p.c() for p in operation.parameters)})"


@block("exports-markdown")
def _(facts):
    text = "| Ordinal | Exported name | Declaration | Argument bytes |\n|---|---|---|---|\n"
    for ordinal, name, operation in facts.exports("nfcinit"):
        text += (f"| {ordinal} | `{name}` | `{signature_text(operation)}` | "
                 f"{argument_bytes(operation.parameters)} |\n")
    return text


@block("x64-exports-markdown")
def _(facts):
    text = "| Ordinal | Exported name | Declaration |\n|---|---|---|\n"
    for ordinal, name, operation in facts.exports("nfcinit64"):
        text += f"| {ordinal} | `{name}` | `{signature_text(operation)}` |\n"
    for function in facts.functions:
        text += f"| {function.ordinal} | `{function.name}` | `{function.declaration}` |\n"
    return text


@block("imports-markdown")
def _(facts):
    text = "| Imported name | Declaration |\n|---|---|\n"
    for entry in facts.imports:
        parameters = ", ".join(p.c() for p in entry.parameters)
        text += f"| `{entry.decorated}` | `int __stdcall {entry.name}({parameters})` |\n"
    return text


VB_TYPES = {"int": "Integer", "unsigned int": "UInteger", "unsigned char": "Byte",
            "unsigned char*": "Byte()"}


@block("exports-vb")
def _(facts):
    text = ""
    for _, name, operation in facts.exports("nfcinit"):
        text += f'    Const {pascal_case(operation.name)}Export As String = "{name}"\n'
    for _, _, operation in facts.exports("nfcinit"):
        parameters = ", ".join(
            ("<Out> " if operation.output and p is operation.buffer else "") +
            f"{csharp_name(p)} As {VB_TYPES[p.type]}" for p in operation.parameters)
        text += (f'    <DllImport("nfcinit.dll", EntryPoint:={pascal_case(operation.name)}Export, '
                 "CallingConvention:=CallingConvention.StdCall, ExactSpelling:=True)>\n"
                 f"    Function {operation.name}({parameters}) As Integer\n"
                 "    End Function\n")
    return text


def short_signature(operation):
    """OPERATION(h, p1..p8, count, data): a run of p1, p2, ... as one."""
    names = ["h" if p.name == "handle" else p.name for p in operation.parameters]
    shown = []
    index = 0
    while index < len(names):
        run = index
        while run + 1 < len(names) and names[run + 1] == f"p{run + 2 - index}" and \
                names[index] == "p1":
            run += 1
        shown.append(f"{names[index]}..{names[run]}" if run - index >= 2 else names[index])
        if 0 < run - index < 2:
            shown.extend(names[index + 1:run + 1])
        index = run + 1
    return f"{operation.name}({', '.join(shown)})"


@block("operations-markdown")
def _(facts):
    text = "| operation | frame sent (hex) | notes |\n|---|---|---|\n"
    for operation in facts.operations:
        text += f"| `{short_signature(operation)}` | `{operation.sent}` | {operation.notes} |\n"
    return text


def markdown_cell(text):
    return text.replace("|", "\\|")


def code_forms(syntax):
    """ "send=refuse or send=short" as `send=refuse` or `send=short`."""
    return " or ".join(f"`{form}`" for form in syntax.split(" or "))


@block("settings-markdown")
def _(facts):
    tables = facts.doc_tables()
    text = "| setting | written | meaning |\n|---|---|---|\n"
    for setting in tables["settings"]:
        text += (f"| `{setting['name']}` | {markdown_cell(code_forms(setting['syntax']))} | "
                 f"{markdown_cell(setting['meaning'])} |\n")
    return text + "\n" + tables["settings_rules"] + "\n"


@block("status-markdown")
def _(facts):
    text = "| status | meaning | given when |\n|---|---|---|\n"
    for status in facts.doc_tables()["status"]:
        text += (f"| `{status['code']:02x}` | {markdown_cell(status['meaning'])} | "
                 f"{markdown_cell(status['given_when'])} |\n")
    return text


@block("record-header-markdown")
def _(facts):
    text = "| bytes | holds |\n|---|---|\n"
    for field in facts.record_header:
        at = f"{field.at}" if field.size == 1 else f"{field.at}-{field.at + field.size - 1}"
        holds = field.holds
        if field.value is not None:
            holds = f"`{field.value:02x}`, {holds}"
        if field.codes:
            holds += ": " + ", ".join(f"`{code:02x}` `{name}`"
                                      for code, name in enumerate(field.shows))
        text += f"| {at} | {holds} |\n"
    return text


# -- devtools/wireshark/nfcinit.lua

def lua_string(text):
    return json.dumps(text, ensure_ascii=False)


@block("commands-lua")
def _(facts):
    text = "local commands = {\n"
    for operation, code in facts.commands():
        most = operation.frame + (operation.max_data.bytes if operation.max_data else 0)
        data = f", data = {operation.frame}" if operation.max_data else ""
        text += (f'  [0x{operation.group:02x}{code:02x}] = {{name = "{operation.name}", '
                 f"min = {operation.frame}, max = {most}{data}}},\n")
    return text + "}\n"


@block("status-lua")
def _(facts):
    text = "local status_meanings = {\n"
    for status in facts.doc_tables()["status"]:
        text += f"  [0x{status['code']:02x}] = {lua_string(status['meaning'])},\n"
    return text + "}\n"


@block("record-header-lua")
def _(facts):
    fields = facts.record_header
    text = f"local record_header = {sum(field.size for field in fields)}\n"
    text += "local record_layout = {\n"
    for field in fields:
        text += f'  {{key = "{field.name}", at = {field.at}, size = {field.size}}},\n'
    text += "}\n"
    for field in fields:
        if field.value is not None:
            text += f"local record_{field.name} = {field.value}\n"
        if field.codes:
            names = ", ".join(f"[{code}] = {lua_string(name)}"
                              for code, name in enumerate(field.shows))
            text += f"local {field.name}_names = {{{names}}}\n"
        if field.known is not None:
            text += f"local {field.name}_known = {hex_byte(field.known)}\n"
    return text
