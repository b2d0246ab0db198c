"""What the writers of the copies share: the register of blocks, a name's
spelling in each language, and lines broken as clang-format breaks them."""

LIMIT = 100  # columns, as .clang-format has it

# Each block's writer, by the block's name: it takes the facts and gives the
# lines between the block's two marker lines, each ending in "\n".
BLOCKS = {}


def block(name):
    def register(writer):
        BLOCKS[name] = writer
        return writer
    return register


def pascal_case(name):
    """NEW_REQ -> NewReq, New_Operation -> NewOperation."""
    return "".join(part[:1].upper() + part[1:].lower() for part in name.split("_"))


def title_case(name):
    """NEW_REQ -> New_Req, as the loader's function types are named."""
    return "_".join(part[:1].upper() + part[1:].lower() for part in name.split("_"))


def short_constant(constant):
    """NFCINIT_DEP_MAX_DATA -> DEP_MAX_DATA."""
    return constant.removeprefix("NFCINIT_")


def wrapped(head, items, tail, indent="", limit=LIMIT):
    """head + items joined by ", " + tail, as clang-format breaks it: as
    many items a line as fit, each further line aligned after head."""
    lines = []
    line = indent + head
    column = len(line)
    fresh = True
    for index, item in enumerate(items):
        piece = item + ("," if index < len(items) - 1 else tail)
        joined = line + ("" if fresh else " ") + piece
        if not fresh and len(joined) > limit:
            lines.append(line)
            line = " " * column + piece
        else:
            line = joined
        fresh = False
    if not items:
        line += tail
    lines.append(line)
    return "\n".join(lines) + "\n"


def c_declaration(prefix, operation_name, parameters, indent=""):
    return wrapped(f"{prefix}{operation_name}(", [p.c() for p in parameters], ");", indent)


def c_function(head, items, statements):
    """A C++ function's definition, head + its parameters (items, as they
    are written), as clang-format writes it: on one line when it has one
    statement and all fits."""
    signature = wrapped(head, items, ") {")
    if len(statements) == 1 and "\n" not in signature.rstrip("\n"):
        line = f"{signature.rstrip()} {statements[0]} }}"
        if len(line) <= LIMIT:
            return line + "\n"
    return signature + "".join(f"  {statement}\n" for statement in statements) + "}\n"


def c_arguments(parameters):
    return [p.name for p in parameters]


def hex_byte(value):
    return f"0x{value:02x}"
