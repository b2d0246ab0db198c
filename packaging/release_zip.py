"""Rewrites a zip that cpack wrote as the release ships it, as the other
packages of the release are written (reproducible_zip):

    python3 release_zip.py <zip>

Each file keeps its name and bytes; everything else is fixed: name order,
the time of SOURCE_DATE_EPOCH (the commit's date unless it is set), the
permissions, no folder entries and no extra fields.  cpack of CMake 3.25
writes the builder's user and group ids into each member, the time in the
builder's time zone, and each folder once for every component in it.
"""

import sys
import zipfile
from typing import Dict

import reproducible_zip


def rewrite(path: str) -> None:
    members: Dict[str, bytes] = {}
    with zipfile.ZipFile(path) as source:
        for info in source.infolist():
            if info.is_dir():
                continue
            data = source.read(info)
            if members.setdefault(info.filename, data) != data:
                sys.exit(f"{path}: {info.filename} is in it twice, with different bytes")
    reproducible_zip.write(path, members)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: release_zip.py <zip>")
    rewrite(sys.argv[1])
