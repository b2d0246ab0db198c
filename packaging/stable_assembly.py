"""Gives an assembly that Mono's mcs wrote a module ID made from its own
bytes, in place of the random one mcs writes, so that two builds of one
commit give the same file (as a compiler's deterministic mode does).

    python3 stable_assembly.py COMPILED.dll ASSEMBLY.dll
"""

import hashlib
import os
import struct
import sys


def guid_heap(image: bytes) -> int:
    """The file offset of the #GUID heap (whose first entry is the MVID)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    cli_rva = struct.unpack_from("<I", image, directories + 14 * 8)[0]
    table = optional + optional_size

    def offset_of(rva: int) -> int:
        for index in range(sections):
            header = table + 40 * index
            size, address, _, raw = struct.unpack_from("<IIII", image, header + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    cli = offset_of(cli_rva)
    metadata = offset_of(struct.unpack_from("<I", image, cli + 8)[0])
    version_length = struct.unpack_from("<I", image, metadata + 12)[0]
    at = metadata + 16 + version_length + 2
    streams = struct.unpack_from("<H", image, at)[0]
    at += 2
    for _ in range(streams):
        stream_offset, _size = struct.unpack_from("<II", image, at)
        name_end = image.index(b"\0", at + 8)
        name = image[at + 8:name_end]
        at = (name_end + 4) & ~3
        if name == b"#GUID":
            return metadata + stream_offset
    raise ValueError("no #GUID heap")


def main() -> int:
    compiled, path = sys.argv[1:3]
    with open(compiled, "rb") as source:
        image = bytearray(source.read())
    heap = guid_heap(bytes(image))
    image[heap:heap + 16] = bytes(16)
    image[heap:heap + 16] = hashlib.sha256(image).digest()[:16]
    with open(path + ".partial", "wb") as target:
        target.write(image)
    os.replace(path + ".partial", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
