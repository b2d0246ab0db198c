"""The copies in C and C++: the .def files, the headers' data limits and
declarations, the loader (include/nfcinit_loader.h), the bridge, the
commands of protocol/, nfcinit's library (cli/), the pcapng writer's record
header, and the bindings' test library."""

from spelling import block, c_arguments, c_function, hex_byte, pascal_case, title_case, wrapped


@block("limits-c")
def _(facts):
    return "".join(f"#define {limit.constant} {limit.bytes}\n" for limit in facts.data_limits())


# -- include/nfcinit_loader.h

def names_c(facts, dll):
    rows = facts.exports(dll)
    text = ""
    for ordinal, name, operation in rows:
        upper = operation.name.upper()
        text += (f'#define NFCINIT_{upper}_EXPORT "{name}"\n'
                 f"#define NFCINIT_{upper}_ORDINAL {ordinal}\n")
    if dll == "nfcinit64":
        for function in facts.functions:
            upper = function.name.removeprefix("Nfcinit_").upper()
            text += (f'#define NFCINIT_{upper}_EXPORT "{function.name}"\n'
                     f"#define NFCINIT_{upper}_ORDINAL {function.ordinal}\n")
    text += (f"#define NFCINIT_EXPORT_COUNT {len(rows)}\n\n"
             "/* X(operation, exported name, ordinal) for each export, in the order of the\n"
             " * .def. */\n")
    lines = ["#define NFCINIT_EXPORTS(X)"]
    for _, _, operation in rows:
        upper = operation.name.upper()
        lines.append(f"  X({operation.name}, NFCINIT_{upper}_EXPORT, NFCINIT_{upper}_ORDINAL)")
    # The continuation backslashes one column right of the longest line, as
    # clang-format puts them.
    widest = max(len(line) for line in lines)
    for line in lines[:-1]:
        text += line + " " * (widest + 1 - len(line)) + "\\\n"
    return text + lines[-1] + "\n"


@block("names-c")
def _(facts):
    text = names_c(facts, "nfcinit")
    text += "\n/* What nfcinit.dll imports from ANTINTERFACE.DLL. */\n"
    for entry in facts.imports:
        text += f'#define NFCINIT_{entry.name.upper()}_IMPORT "{entry.decorated}"\n'
    return text


@block("x64-names-c")
def _(facts):
    return names_c(facts, "nfcinit64")


def function_type(operation):
    return f"Nfcinit_{title_case(operation.name)}_Function"


@block("operation-types-c")
def _(facts):
    text = ""
    for operation in facts.operations:
        if operation.output:
            text += (f"/* {operation.buffer.name} must have room for {operation.output.bytes} "
                     "bytes. */\n")
        text += wrapped(f"typedef int(__stdcall* {function_type(operation)})(",
                        [p.c() for p in operation.parameters], ");")
    return text


@block("operation-fields-c")
def _(facts):
    return "".join(f"  {function_type(operation)} {operation.name};\n"
                   for operation in facts.operations)


@block("operation-pointers-c")
def _(facts):
    text = ("/* The operations of dll, in the order of NFCINIT_EXPORTS, as plain function\n"
            " * pointers. */\n")
    text += wrapped("NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Operations(",
                    ["const volatile Nfcinit_Dll* dll", "Nfcinit_Any_Function* operations"], ") {")
    for index, operation in enumerate(facts.operations):
        text += (f"  operations[{index}] = NFCINIT_LOADER_FUNCTION_CAST(Nfcinit_Any_Function, "
                 f"dll->{operation.name});\n")
    text += ("}\n\n"
             "/* Sets the operations of dll to functions, in the order of NFCINIT_EXPORTS\n"
             " * (all null: forgets them). */\n")
    text += wrapped("NFCINIT_LOADER_FUNCTION void Nfcinit_Loader_Set_Operations(",
                    ["Nfcinit_Dll* dll", "const Nfcinit_Any_Function* functions"], ") {")
    for index, operation in enumerate(facts.operations):
        text += (f"  dll->{operation.name} = NFCINIT_LOADER_FUNCTION_CAST("
                 f"{function_type(operation)}, functions[{index}]);\n")
    return text + "}\n"


# -- bridge/

def bridge_name(operation):
    return f"k{pascal_case(operation.name)}"


@block("bridge-operations-cpp")
def _(facts):
    return "".join(f"  {bridge_name(operation)} = {ordinal},\n"
                   for ordinal, _, operation in facts.exports("nfcinit"))


@block("bridge-forwards-cpp")
def _(facts):
    text = ""
    for operation in facts.operations:
        statements = [f"Call call = Call_To({bridge_name(operation)}, handle);"]
        for index, argument in enumerate(operation.byte_arguments):
            statements.append(f"call.arguments[{index}] = {argument.name};")
        if operation.max_data:
            statements.append(f"Take_Data(&call, {operation.count.name}, {operation.buffer.name}, "
                              f"{operation.max_data.constant});")
        if operation.output:
            statements.append(f"Take_Out(&call, {operation.buffer.name});")
        statements.append("return Run_Call(call);")
        text += c_function(f"int NFCINIT_CALL {operation.name}(",
                           [p.c() for p in operation.parameters], statements)
        if operation is not facts.operations[-1]:
            text += "\n"
    return text


@block("helper-calls-cpp")
def _(facts):
    text = ""
    for operation in facts.operations:
        byte_index = {p.name: index for index, p in enumerate(operation.byte_arguments)}
        arguments = []
        for parameter in operation.parameters:
            if parameter.name == "handle":
                arguments.append("handle")
            elif parameter.name in byte_index:
                arguments.append(f"a[{byte_index[parameter.name]}]")
            elif operation.count is not None and parameter is operation.count:
                arguments.append("count")
            elif operation.max_data:
                arguments.append("data")
            else:
                arguments.append("out")
        text += f"    case {bridge_name(operation)}:\n"
        text += wrapped(f"result = dll.{operation.name}(", arguments, ");", indent="      ")
        text += "      return true;\n"
    return text


# -- protocol/commands

@block("commands-enum-cpp")
def _(facts):
    return "".join(f"  {bridge_name(operation)},\n" for operation in facts.operations)


@block("commands-cpp")
def _(facts):
    groups = {0x20: "kGroupQuery", 0x21: "kGroupRequest"}
    text = ""
    for operation, code in facts.commands():
        most = operation.frame + (operation.max_data.bytes if operation.max_data else 0)
        group = groups.get(operation.group, hex_byte(operation.group))
        text += (f"    {{Command::{bridge_name(operation)}, {group}, {hex_byte(code)}, "
                 f'"{operation.name}", {operation.frame}, {most}}},\n')
    return text


# -- cli/

@block("library-fields-cpp")
def _(facts):
    return "".join(f"  decltype(&{operation.name}) {operation.name.lower()} = nullptr;\n"
                   for operation in facts.operations)


@block("library-loaded-cpp")
def _(facts):
    return "".join(f"  library.{operation.name.lower()} = dll.{operation.name};\n"
                   for operation in facts.operations)


@block("library-linked-cpp")
def _(facts):
    return "".join(f"  library.{operation.name.lower()} = &{operation.name};\n"
                   for operation in facts.operations)


@block("x64-exports-cpp")
def _(facts):
    text = "constexpr Expected_Export kNfcinit64Exports[] = {\n"
    for ordinal, name, _ in facts.exports("nfcinit64"):
        text += f'    {{"{name}", {ordinal}}},\n'
    for function in facts.functions:
        text += f'    {{"{function.name}", {function.ordinal}}},\n'
    return text + "};\n"


def field_type(field):
    if field.size == 1:
        return "unsigned char"
    return "std::int32_t" if field.signed else "std::uint32_t"


@block("record-header-cpp")
def _(facts):
    fields = facts.record_header
    size = sum(field.size for field in fields)
    text = "struct Record_Header {\n"
    text += "".join(f"  {field_type(field)} {field.name};\n" for field in fields)
    text += "};\n"
    text += f"enum : std::size_t {{ kRecordHeader = {size} }};\n"
    for field in fields:
        if field.value is not None:
            text += (f"constexpr unsigned char kRecord{pascal_case(field.name)} = "
                     f"{field.value};\n")
        if field.known is not None:
            text += (f"constexpr unsigned char k{pascal_case(field.name)}Known = "
                     f"{hex_byte(field.known)};\n")
    text += "\n// The header's bytes, appended to out.\n"
    text += "void Put_Record_Header(const Record_Header& header, std::string* out) {\n"
    for field in fields:
        if field.size == 1:
            text += f"  out->push_back(static_cast<char>(header.{field.name}));\n"
        else:
            text += f"  Put_32(static_cast<std::uint32_t>(header.{field.name}), out);\n"
    text += "}\n"
    for field in fields:
        if not field.codes:
            continue
        kind = f"Trace_{pascal_case(field.name)}"
        text += (f"\n// {kind}, as the header codes it.\n"
                 f"unsigned char {pascal_case(field.name)}_Code({kind} {field.name}) {{\n"
                 f"  switch ({field.name}) {{\n")
        for code, name in enumerate(field.codes[:-1]):
            text += f"    case {kind}::k{pascal_case(name)}:\n      return {code};\n"
        text += (f"    case {kind}::k{pascal_case(field.codes[-1])}:\n      break;\n"
                 f"  }}\n  return {len(field.codes) - 1};\n}}\n")
    return text


# -- tests/bindings

@block("test-exports-cpp")
def _(facts):
    text = ""
    for dll, what in (("nfcinit", "nfcinit.dll's names"),
                      ("nfcinit64", "nfcinit64.dll's names, for the bindings in a 64-bit "
                                    "process")):
        text += f"// {what}.\n"
        for _, name, operation in facts.exports(dll):
            stand_in = name.replace("?", "X").replace("@", "_")
            text += c_function(f"NFCINIT_TEST_EXPORT int {stand_in}(",
                               [p.c() for p in operation.parameters],
                               [f"return {operation.name}("
                                f"{', '.join(c_arguments(operation.parameters))});"])
    return text


@block("fixture-operations-cpp")
def _(facts):
    text = ""
    for operation in facts.operations:
        # Unnamed but the handle: the fixture reads no other argument.
        items = ["int handle"] + [p.type for p in operation.parameters[1:]]
        text += (f"#ifndef PLANT_NO_{operation.name.upper()}\n" +
                 c_function(f"int {operation.name}(", items, ["return Exchange(handle);"]) +
                 "#endif\n")
    return text


# -- the .def files

def comment_lines(text):
    return "".join(f"; {line}".rstrip() + "\n" for line in text.splitlines())


def def_export(name, ordinal):
    return f"    {name:<40}@{ordinal}\n"


def write_def(facts, key):
    dll = facts.dlls[key]
    text = comment_lines(dll.about)
    text += "; Written by facts/generate.py from facts/operations.toml: edit the table.\n"
    text += f"LIBRARY {dll.library}\nEXPORTS\n"
    if key == "antinterface":
        return text + "".join(f"    {entry.decorated}\n" for entry in facts.imports)
    section = None
    for ordinal, name, operation in facts.exports(key):
        if operation.section != section:
            section = operation.section
            text += f"; {section}\n"
        text += def_export(name, ordinal)
    if key == "nfcinit64":
        for function in facts.functions:
            text += f"; {function.about}\n" + def_export(function.name, function.ordinal)
    return text
