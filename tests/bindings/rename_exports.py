"""Writes nfcinit.dll's (and nfcinit64.dll's) decorated export names into
the test library.

usage: rename_exports.py LIBRARY.so DEF...

The library exports each operation under a stand-in of the decorated
name's length ('?' written as X, '@' as _), since the linkers refuse '@'
in a dynamic symbol name.  Each stand-in in .dynstr is overwritten with
the name from the .def files, and the SysV symbol hash table (the library is
linked with --hash-style=sysv) is rebuilt for the new names.  Fails if a
name of the .def has no stand-in, or the library has a GNU hash table.
"""

import re
import struct
import sys

SHT_HASH = 5
SHT_DYNSYM = 11
SHT_GNU_HASH = 0x6FFFFFF6


def def_names(path):
    with open(path, encoding="ascii") as source:
        return re.findall(r"^\s*(\?\S+)\s+@\d+", source.read(), re.MULTILINE)


def stand_in(name):
    return name.replace("?", "X").replace("@", "_")


def elf_hash(name):
    value = 0
    for byte in name:
        value = ((value << 4) + byte) & 0xFFFFFFFF
        high = value & 0xF0000000
        if high:
            value ^= high >> 24
        value &= ~high & 0xFFFFFFFF
    return value


def sections(image):
    if image[:4] != b"\x7fELF" or image[4] != 2 or image[5] != 1:
        sys.exit("rename_exports: not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", image, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", image, 0x3A)
    result = []
    for i in range(shnum):
        _, kind, _, _, offset, size, link, _, _, entsize = struct.unpack_from(
            "<IIQQQQIIQQ", image, shoff + i * shentsize)
        result.append({"type": kind, "offset": offset, "size": size, "link": link,
                       "entsize": entsize})
    return result


def c_string(image, offset):
    return bytes(image[offset:image.index(b"\0", offset)])


def main(library, def_files):
    with open(library, "rb") as file:
        image = bytearray(file.read())
    table = sections(image)
    if any(section["type"] == SHT_GNU_HASH for section in table):
        sys.exit("rename_exports: link the library with -Wl,--hash-style=sysv")
    dynsym = next(section for section in table if section["type"] == SHT_DYNSYM)
    hash_table = next(section for section in table if section["type"] == SHT_HASH)
    dynstr = table[dynsym["link"]]
    count = dynsym["size"] // dynsym["entsize"]
    names = {}
    for index in range(count):
        name_offset, = struct.unpack_from("<I", image, dynsym["offset"] + index * dynsym["entsize"])
        names[c_string(image, dynstr["offset"] + name_offset)] = dynstr["offset"] + name_offset

    for name in [name for def_file in def_files for name in def_names(def_file)]:
        placeholder = stand_in(name).encode("ascii")
        if placeholder not in names:
            sys.exit(f"rename_exports: {library} does not export {placeholder.decode()} for {name}")
        offset = names[placeholder]
        image[offset:offset + len(placeholder)] = name.encode("ascii")

    buckets, chains = struct.unpack_from("<II", image, hash_table["offset"])
    bucket_at = hash_table["offset"] + 8
    chain_at = bucket_at + 4 * buckets
    heads = [0] * buckets
    links = [0] * chains
    for index in range(1, count):
        name_offset, = struct.unpack_from("<I", image, dynsym["offset"] + index * dynsym["entsize"])
        slot = elf_hash(c_string(image, dynstr["offset"] + name_offset)) % buckets
        links[index] = heads[slot]
        heads[slot] = index
    struct.pack_into(f"<{buckets}I", image, bucket_at, *heads)
    struct.pack_into(f"<{chains}I", image, chain_at, *links)
    with open(library, "wb") as file:
        file.write(image)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
