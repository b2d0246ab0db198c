"""Zip archives that are the same bytes from every build of one commit.

Members go in sorted order, each with the time of SOURCE_DATE_EPOCH (the
commit's date unless it is set), permissions 0644 (0755 for programs), no
extra fields, deflated at one fixed level."""

import os
import subprocess
import sys
import time
import zipfile
from typing import Dict


def epoch() -> int:
    """SOURCE_DATE_EPOCH, else the date of the commit checked out here,
    clamped to what a zip's DOS time can hold."""
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not value:
        commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "log",
                                 "-1", "--format=%ct"], capture_output=True, text=True, check=False)
        value = commit.stdout.strip() or "0"
    return max(int(value), 315532800)  # 1980-01-01, the first DOS date


def write(path: str, members: Dict[str, bytes]) -> None:
    """Writes members (name -> bytes) to path: whole, or not at all."""
    stamp = time.gmtime(epoch())[:6]
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(members):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the permissions below are read
            mode = 0o755 if name.endswith(".exe") else 0o644
            info.external_attr = (0o100000 | mode) << 16
            archive.writestr(info, members[name], compresslevel=9)
    os.replace(partial, path)


if __name__ == "__main__":
    # python3 reproducible_zip.py STAMP: STAMP holds epoch(), and is written
    # only when that changes, so that what is made from it is made again
    # after a new commit and only then.
    if len(sys.argv) != 2:
        sys.exit("usage: reproducible_zip.py STAMP")
    text = f"{epoch()}\n"
    try:
        with open(sys.argv[1], encoding="ascii") as stamp:
            unchanged = stamp.read() == text
    except OSError:
        unchanged = False
    if not unchanged:
        os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
        with open(sys.argv[1] + ".partial", "w", encoding="ascii") as stamp:
            stamp.write(text)
        os.replace(sys.argv[1] + ".partial", sys.argv[1])
