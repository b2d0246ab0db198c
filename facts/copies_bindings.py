"""The copies in the bindings: the version and NFCINIT_ANTENNA of each, and
the low-level declarations of Python (_native.py), C# (NativeMethods.cs and
NfcinitLibrary.cs's forwarding) and Pascal (Nfcinit.pas)."""

from spelling import LIMIT, block, pascal_case, short_constant, wrapped


@block("version-toml")
def _(facts):
    return f'version = "{facts.version}"\n'


@block("version-python")
def _(facts):
    return f'__version__ = "{facts.version}"\n'


@block("version-msbuild")
def _(facts):
    return f"    <Version>{facts.version}</Version>\n"


@block("antenna-variable-python")
def _(facts):
    return f'ANTENNA_VARIABLE = "{facts.antenna_variable}"\n'


@block("antenna-variable-csharp")
def _(facts):
    return f'        public const string Variable = "{facts.antenna_variable}";\n'


@block("antenna-variable-pascal")
def _(facts):
    return f"  NFCINIT_ANTENNA_VARIABLE = '{facts.antenna_variable}';\n"


# -- bindings/python

PYTHON_TYPES = {"int": "ctypes.c_int", "unsigned int": "ctypes.c_uint", "unsigned char": "Byte",
                "unsigned char*": "BytePointer"}


@block("exports-python")
def _(facts):
    text = "".join(f"{short_constant(limit.constant)} = {limit.bytes}\n"
                   for limit in facts.limits())
    text += ("\n# int __stdcall OPERATION(int handle, ...), by the operations' names.\n"
             "_PARAMETERS: Dict[str, Tuple[Any, ...]] = {\n")
    for operation in facts.operations:
        types = [PYTHON_TYPES[p.type] for p in operation.parameters]
        text += wrapped(f'    "{operation.name}": (', types, ",)," if len(types) == 1 else "),",
                        limit=99)
    text += "}\n\n"
    return text + exports_python(facts, "nfcinit", "EXPORTS")


@block("x64-exports-python")
def _(facts):
    text = exports_python(facts, "nfcinit64", "EXPORTS_X64")
    for function in facts.functions:
        text += (f'BRIDGE_ERROR_EXPORT = Export("{function.name}", "{function.name}", '
                 f"{function.ordinal}, ())\n")
    return text


def exports_python(facts, dll, table):
    text = f"{table}: Tuple[Export, ...] = (\n"
    for ordinal, name, operation in facts.exports(dll):
        text += (f'    Export("{operation.name}", "{name}", {ordinal}, '
                 f'_PARAMETERS["{operation.name}"]),\n')
    return text + ")\n"


# -- bindings/dotnet

def csharp_name(parameter):
    # out is a keyword of C#, Pascal and VB: the buffer is called reply there.
    return "reply" if parameter.name == "out" else parameter.name


def csharp_parameters(operation, marshal):
    parameters = []
    for parameter in operation.parameters:
        kind = {"int": "int", "unsigned int": "uint", "unsigned char": "byte",
                "unsigned char*": "byte[]"}[parameter.type]
        if marshal and parameter.type.endswith("*"):
            kind = ("[In] " if operation.max_data else "[Out] ") + kind
        parameters.append(f"{kind} {csharp_name(parameter)}")
    return parameters


def exports_csharp(facts, dll, stdcall):
    text = ""
    if dll == "nfcinit":
        text += "".join(f"        public const int {pascal_case(short_constant(limit.constant))} = "
                        f"{limit.bytes};\n" for limit in facts.limits())
        text += "\n"
    for _, name, operation in facts.exports(dll):
        text += f'        public const string {pascal_case(operation.name)}Export = "{name}";\n'
    if dll == "nfcinit64":
        for function in facts.functions:
            text += (f"        public const string "
                     f"{pascal_case(function.name.removeprefix('Nfcinit_'))}Export = "
                     f'"{function.name}";\n')
    for _, _, operation in facts.exports(dll):
        entry = f"EntryPoint = {pascal_case(operation.name)}Export"
        if stdcall:
            text += (f"\n        [DllImport(LibraryName, {entry},\n"
                     "                   CallingConvention = CallingConvention.StdCall, "
                     "ExactSpelling = true)]\n")
        else:
            text += f"\n        [DllImport(LibraryName, {entry}, ExactSpelling = true)]\n"
        text += wrapped(f"public static extern int {operation.name}(",
                        csharp_parameters(operation, True), ");", indent="        ")
    return text


@block("exports-csharp")
def _(facts):
    return exports_csharp(facts, "nfcinit", stdcall=True)


@block("x64-exports-csharp")
def _(facts):
    return exports_csharp(facts, "nfcinit64", stdcall=False)


@block("native-csharp")
def _(facts):
    return "".join(wrapped(f"public abstract int {operation.name}(",
                           csharp_parameters(operation, False), ");", indent="            ")
                   for operation in facts.operations)


def native_forwards(facts, methods):
    text = ""
    for operation in facts.operations:
        text += wrapped(f"public override int {operation.name}(",
                        csharp_parameters(operation, False), ")", indent="            ")
        text += "            {\n"
        text += wrapped(f"return {methods}.{operation.name}(",
                        [csharp_name(p) for p in operation.parameters], ");",
                        indent="                ")
        text += "            }\n"
    return text


@block("native32-csharp")
def _(facts):
    return native_forwards(facts, "NativeMethods")


@block("native64-csharp")
def _(facts):
    return native_forwards(facts, "NativeMethods64")


# -- bindings/pascal

PASCAL_TYPES = {"int": "Integer", "unsigned int": "Cardinal", "unsigned char": "Byte",
                "unsigned char*": "PByte"}


def pascal_parameters(operation):
    """Handle: Integer; P1, P2: Byte: runs of one type share it."""
    groups = []
    for parameter in operation.parameters:
        kind = PASCAL_TYPES[parameter.type]
        name = csharp_name(parameter)
        name = name[:1].upper() + name[1:]
        if groups and groups[-1][0] == kind:
            groups[-1][1].append(name)
        else:
            groups.append((kind, [name]))
    return [f"{', '.join(names)}: {kind}" for kind, names in groups]


def pascal_signature(head, operation, tail, indent=""):
    """head(parameters)tail, broken between two groups of parameters where
    a line would pass the limit, each further line indented by two."""
    groups = pascal_parameters(operation)
    pieces = [group + (";" if index < len(groups) - 1 else f"){tail}")
              for index, group in enumerate(groups)]
    lines = []
    line = f"{indent}{head}("
    fresh = True
    for piece in pieces:
        joined = line + ("" if fresh else " ") + piece
        if not fresh and len(joined) > LIMIT:
            lines.append(line)
            line = f"{indent}  {piece}"
        else:
            line = joined
        fresh = False
    lines.append(line)
    return "\n".join(lines) + "\n"


def exports_pascal(facts, dll):
    text = ""
    for ordinal, name, operation in facts.exports(dll):
        upper = operation.name.upper()
        text += (f"  NFCINIT_{upper}_EXPORT = '{name}';\n"
                 f"  NFCINIT_{upper}_ORDINAL = {ordinal};\n")
    if dll == "nfcinit64":
        for function in facts.functions:
            upper = function.name.removeprefix("Nfcinit_").upper()
            text += (f"  NFCINIT_{upper}_EXPORT = '{function.name}';\n"
                     f"  NFCINIT_{upper}_ORDINAL = {function.ordinal};\n")
    else:
        for entry in facts.imports:
            text += f"  NFCINIT_{entry.name.upper()}_IMPORT = '{entry.decorated}';\n"
    return text


@block("exports-pascal")
def _(facts):
    return exports_pascal(facts, "nfcinit")


@block("x64-exports-pascal")
def _(facts):
    return exports_pascal(facts, "nfcinit64")


@block("limits-pascal")
def _(facts):
    return "".join(f"  {limit.constant} = {limit.bytes};\n" for limit in facts.limits())


@block("functions-pascal")
def _(facts):
    text = ""
    for operation in facts.operations:
        text += pascal_signature(f"function {operation.name}", operation, ": Integer; stdcall;")
        text += f"  external NFCINIT_DLL name NFCINIT_{operation.name.upper()}_EXPORT;\n"
    return text


def pascal_type(operation):
    return f"T{pascal_case(operation.name)}Function"


@block("function-types-pascal")
def _(facts):
    return "".join(pascal_signature(f"{pascal_type(operation)} = function", operation,
                                    ": Integer; stdcall;", indent="  ")
                   for operation in facts.operations)


@block("operations-record-pascal")
def _(facts):
    return "".join(f"    {operation.name}: {pascal_type(operation)};\n"
                   for operation in facts.operations)


@block("bind-pascal")
def _(facts):
    text = ""
    for operation in facts.operations:
        upper = operation.name.upper()
        start = f"    FOperations.{operation.name} := {pascal_type(operation)}("
        bound = f"Bound(NFCINIT_{upper}_EXPORT, NFCINIT_{upper}_ORDINAL));"
        if len(start + bound) <= LIMIT:
            text += start + bound + "\n"
        else:
            text += start + "\n      " + bound + "\n"
    return text
