"""Rewrites a zip file as the release ships it, the same bytes from every
build of one commit:

    python3 release_zip.py <zip> <seconds since 1970>

Each member keeps its name and bytes; every other thing the writer could
take from the machine is fixed.  The members come in name order, each
once (cpack lists a folder again for each component in it); each is dated
the given time, in UTC; folders are rwxr-xr-x and files rw-r--r--, or
rwxr-xr-x when they were executable; no extra fields, so no owner and no
access times.  The file is replaced whole, or not at all.
"""
import os
import sys
import time
import zipfile

UNIX = 3  # "version made by": the external attributes hold Unix modes
MSDOS_FOLDER = 0x10
EARLIEST = 315532800  # 1980-01-01, the first time a zip can hold


def member_mode(info):
    if info.is_dir():
        return 0o040755
    return 0o100755 if (info.external_attr >> 16) & 0o111 else 0o100644


def rewrite(path, epoch):
    date_time = time.gmtime(max(epoch, EARLIEST))[:6]
    with zipfile.ZipFile(path) as source:
        members = {}
        for info in source.infolist():
            data = b"" if info.is_dir() else source.read(info)
            seen = members.get(info.filename)
            if seen is not None and seen[1] != data:
                sys.exit(f"{path}: {info.filename} is in it twice, with different bytes")
            members[info.filename] = (member_mode(info), data)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as target:
        for name in sorted(members):
            mode, data = members[name]
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = UNIX
            info.external_attr = mode << 16 | (MSDOS_FOLDER if name.endswith("/") else 0)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            target.writestr(info, data)
    os.replace(partial, path)


if __name__ == "__main__":
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit("usage: release_zip.py <zip> <seconds since 1970>")
    rewrite(sys.argv[1], int(sys.argv[2]))
