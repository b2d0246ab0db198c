"""Compares two release folders file by file, byte for byte, or two files:

    python3 compare_release.py <folder> <other folder>
    python3 compare_release.py <file> <other file>

Every file in either folder (not its subfolders) must be in both, with the
same bytes.  For each one that is not, it says where they part: in a zip
(the archives, and any package that is one), which member and what of it
(its place, its header fields, or its bytes); in a text file, the lines;
in other bytes, how many differ, and in each part of a Windows image they
differ in (its time stamp, checksum, headers, each section) how many, the
first offset, and the bytes around it.  Then diffoscope's own report of the file follows, when
diffoscope is installed.  Exit status 0 when every file is the same.
"""
import difflib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

CONTEXT = 32  # bytes shown on each side of the first difference
DIFFOSCOPE_LINES = 80  # of each file's report
MEMBERS_SHOWN = 8  # of a zip's differing members
PARTS_SHOWN = 4  # of an image's differing parts (headers, sections)
TEXT_LINES = 40  # of a text file's differing lines
STRINGS_SHOWN = 5  # runs of text found in only one of two binary files
ASCII_RUN = re.compile(rb"[ -~]{8,}")
UTF16_RUN = re.compile(rb"(?:[ -~]\0){8,}")


def image_parts(data):
    """(start, end, name) of the parts of a PE image, or [] for another file."""
    if data[:2] != b"MZ" or len(data) < 64:
        return []
    pe = struct.unpack_from("<I", data, 60)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return []
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    table = optional + optional_size
    parts = [(pe + 8, pe + 12, "the file header's time stamp"),
             (optional + 64, optional + 68, "the optional header's checksum"),
             (0, table + 40 * sections, "the headers")]
    for index in range(sections):
        name, size, start = struct.unpack_from("<8s8xII", data, table + 40 * index)
        parts.append((start, start + size,
                      "section " + name.rstrip(b"\0").decode("ascii", "replace")))
    return parts


def part_of(parts, offset):
    for start, end, name in parts:
        if start <= offset < end:
            return name
    return "the bytes after the last section" if parts else "the file"


def hex_lines(data, start, end):
    lines = []
    for at in range(start - start % 16, end, 16):
        row = data[at:min(at + 16, len(data))]
        text = "".join(chr(byte) if 32 <= byte < 127 else "." for byte in row)
        lines.append(f"    {at:08x}  {row.hex(' '):47}  {text}")
    return lines


def text_report(first, second):
    """The differing lines of two text files, or None for other files."""
    try:
        lines_a, lines_b = first.decode("utf-8").splitlines(), second.decode("utf-8").splitlines()
    except UnicodeDecodeError:
        return None
    if b"\0" in first or b"\0" in second:
        return None
    diff = list(difflib.unified_diff(lines_a, lines_b, "first", "second", lineterm="", n=0))
    return ["  " + line for line in diff[:TEXT_LINES]]


def strings_of(data):
    """The runs of printable text in data, ASCII or UTF-16 (as Windows keeps
    its resources), as a build path or a date would be written."""
    found = {match.decode("ascii") for match in ASCII_RUN.findall(data)}
    found |= {match.decode("utf-16-le") for match in UTF16_RUN.findall(data)}
    return found


def strings_report(first, second):
    strings_a, strings_b = strings_of(first), strings_of(second)
    lines = []
    for which, only in (("first", strings_a - strings_b), ("second", strings_b - strings_a)):
        shown = sorted(only)[:STRINGS_SHOWN]
        if shown:
            more = f" (and {len(only) - len(shown)} more)" if len(only) > len(shown) else ""
            lines.append(f"  text only in the {which}{more}: " + ", ".join(map(repr, shown)))
    return lines


def byte_report(first, second):
    text = text_report(first, second)
    if text is not None:
        return text
    common = min(len(first), len(second))
    offsets = [i for i in range(common) if first[i] != second[i]]
    if len(first) != len(second):
        offsets.append(common)
    parts = image_parts(first)
    lines = [f"  {len(offsets) - (len(first) != len(second))} of {common} bytes differ"
             + (f" (sizes {len(first)} and {len(second)})" if len(first) != len(second) else "")]
    by_part = {}
    for offset in offsets:
        by_part.setdefault(part_of(parts, offset), []).append(offset)
    for shown, (name, where) in enumerate(by_part.items()):
        if shown == PARTS_SHOWN:
            lines.append(f"  ... and in {len(by_part) - PARTS_SHOWN} more parts")
            break
        lines.append(f"  in {name}: {len(where)} bytes, the first at offset {where[0]:#x}")
        start, end = max(0, where[0] - CONTEXT), where[0] + CONTEXT
        lines.append("  first:")
        lines += hex_lines(first, start, min(end, len(first)))
        lines.append("  second:")
        lines += hex_lines(second, start, min(end, len(second)))
    return lines + strings_report(first, second)


def member_fields(info):
    return {"time": info.date_time, "mode": hex(info.external_attr >> 16),
            "attributes": hex(info.external_attr & 0xffff), "made on": info.create_system,
            "method": info.compress_type, "flags": hex(info.flag_bits),
            "extra fields": info.extra.hex(), "comment": info.comment}


def zip_report(first, second):
    """What differs between two zips, or None when either is not one."""
    try:
        a, b = zipfile.ZipFile(io.BytesIO(first)), zipfile.ZipFile(io.BytesIO(second))
    except zipfile.BadZipFile:
        return None
    lines = []
    names_a, names_b = a.namelist(), b.namelist()
    if names_a != names_b:
        only_a = sorted(set(names_a) - set(names_b))
        only_b = sorted(set(names_b) - set(names_a))
        if only_a or only_b:
            lines.append(f"  members only in the first: {only_a or 'none'}; "
                         f"only in the second: {only_b or 'none'}")
        else:
            place = next(i for i, (x, y) in enumerate(zip(names_a, names_b)) if x != y)
            lines.append(f"  the same members in another order, from member {place}: "
                         f"{names_a[place]} against {names_b[place]}")
    by_name = {info.filename: info for info in b.infolist()}
    differing = 0
    for info in a.infolist():
        other = by_name.get(info.filename)
        if other is None:
            continue
        fields, other_fields = member_fields(info), member_fields(other)
        changed = [f"{key} {fields[key]} against {other_fields[key]}"
                   for key in fields if fields[key] != other_fields[key]]
        data, other_data = a.read(info), b.read(other)
        if data != other_data:
            changed.append("its bytes")
        if not changed:
            continue
        differing += 1
        if differing > MEMBERS_SHOWN:
            continue
        lines.append(f"  {info.filename}: " + "; ".join(changed))
        if data != other_data:
            lines += ["  " + line for line in byte_report(data, other_data)]
    if differing > MEMBERS_SHOWN:
        lines.append(f"  ... {differing - MEMBERS_SHOWN} more members differ "
                     f"({differing} of {len(names_a)})")
    if not lines:
        lines.append("  every member is the same, name, header and bytes; the archive itself:")
        lines += byte_report(first, second)
    return lines


def diffoscope_report(first, second):
    program = shutil.which("diffoscope")
    if program is None:
        return ["  (diffoscope is not installed: no report of its own)"]
    run = subprocess.run([program, "--text", "-", "--no-progress", first, second],
                         capture_output=True, text=True, errors="replace", check=False)
    lines = run.stdout.splitlines()
    cut = len(lines) - DIFFOSCOPE_LINES
    lines = lines[:DIFFOSCOPE_LINES] + ([f"[... {cut} more lines]"] if cut > 0 else [])
    return ["  diffoscope:"] + ["    " + line for line in lines]


def files_of(folder):
    return {name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))}


def compare(first, second):
    if os.path.isfile(first) and os.path.isfile(second):
        pairs = [(os.path.basename(first), first, second)]
    else:
        names_a, names_b = files_of(first), files_of(second)
        pairs = []
        for name in sorted(names_a | names_b):
            pairs.append((name, os.path.join(first, name) if name in names_a else None,
                          os.path.join(second, name) if name in names_b else None))
    report, same = [], []
    for name, path_a, path_b in pairs:
        if path_a is None or path_b is None:
            report.append(f"{name}: only in {first if path_a else second}")
            continue
        with open(path_a, "rb") as file:
            data_a = file.read()
        with open(path_b, "rb") as file:
            data_b = file.read()
        if data_a == data_b:
            same.append(name)
            continue
        report.append(f"{name}: differs")
        report += zip_report(data_a, data_b) or byte_report(data_a, data_b)
        report += diffoscope_report(path_a, path_b)
    return same, report


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_release.py <folder> <other folder> | <file> <other file>")
    same, report = compare(sys.argv[1], sys.argv[2])
    if report:
        print("\n".join(report))
        print(f"{len(same)} file(s) the same: {', '.join(same) or 'none'}")
        return 1
    if not same:
        print(f"no files in {sys.argv[1]} or {sys.argv[2]}")
        return 1
    print(f"{len(same)} file(s) the same, byte for byte: {', '.join(same)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
