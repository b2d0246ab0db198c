#!/usr/bin/env python3
"""Checks the relative links of every Markdown file under a folder: each
must lead to a file or folder inside it, and a link to a heading
(file.md#heading) to a heading that file has, by GitHub's anchors.  With
--sources, also that no Markdown or text file there names a file of the
sources that the folder does not hold, as if the reader had the sources.

usage:
  check_links.py ROOT [--skip DIR]... [--forbid TEXT]... [--sources DIR]
      ROOT: the folder (the unpacked archives, or the repository).  --skip:
      a folder below ROOT whose files are not read (build trees).
      --forbid: text no file may hold anywhere, code included (what user
      docs must not carry).  --sources: the source tree the folder was
      made from; every .md and .txt file of ROOT is read, code included,
      for paths (bridge/channel.h, windows-api/windows.h, docs/) and names
      of source files (channel.h, operations64.cpp) that are in the sources
      but nowhere in ROOT.  Not read for them: the text of HTML comments
      (notes for whoever edits the file), web addresses (a link to the
      repository is how to name its files), and names in angle brackets
      (<windows.h>: the platform's headers).  Prints one line for each
      fault, with its file and line, and exits with 1 if there is any.
"""

import argparse
import os
import re
import sys
import urllib.parse

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^ {0,3}(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """(line number, line) of each line outside fenced and indented code
    blocks, its code spans masked (their text turned to x: a link's target
    is never in one)."""
    fenced = None
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.splitlines(), 1):
        fence = FENCE.match(line)
        if fenced:
            if fence and fence.group(1) == fenced:
                fenced = None
            continue
        if fence:
            fenced = fence.group(1)
            continue
        indented = line.startswith("    ") or line.startswith("\t")
        if indented and (previous_blank or in_indented):
            in_indented = True
            continue
        in_indented = False
        previous_blank = not line.strip()
        yield number, CODE_SPAN.sub(lambda match: "`" + "x" * len(match.group(2)) + "`", line)


def anchor_of(heading):
    """The anchor GitHub gives a heading: its text without markup, lower
    case, without punctuation but hyphens and underscores, spaces as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


_ANCHORS = {}


def anchors(path):
    """The anchors of every heading of the Markdown file at path."""
    cache = _ANCHORS
    if path not in cache:
        with open(path, encoding="utf-8") as file:
            text = file.read()
        seen = {}
        found = set()
        fenced = None
        for line in text.splitlines():
            fence = FENCE.match(line)
            if fenced:
                fenced = None if fence and fence.group(1) == fenced else fenced
                continue
            if fence:
                fenced = fence.group(1)
                continue
            heading = HEADING.match(line)
            if heading:
                anchor = anchor_of(heading.group(2))
                count = seen.get(anchor, 0)
                seen[anchor] = count + 1
                found.add(anchor if count == 0 else f"{anchor}-{count}")
        cache[path] = found
    return cache[path]


def check_file(root, path, forbidden):
    faults = []
    shown = os.path.relpath(path, root)
    with open(path, encoding="utf-8") as file:
        text = file.read()
    for number, line in enumerate(text.splitlines(), 1):
        for word in forbidden:
            if word in line:
                faults.append(f"{shown}:{number}: holds {word!r}, which a user doc must not")
    for number, prose in prose_lines(text):
        targets = [m.group(1) for m in LINK.finditer(prose)]
        reference = REFERENCE.match(prose)
        if reference:
            targets.append(reference.group(1))
        for target in targets:
            if SCHEME.match(target):
                continue
            fault = check_target(root, path, target)
            if fault:
                faults.append(f"{shown}:{number}: link to {target}: {fault}")
    return faults


# A path: names joined by / or \, perhaps ending in one; a source file's
# name: a name with an extension that sources have.  Neither may continue
# a longer word, an absolute path (C:\, /, ~/, %TEMP%\, $PWD/) or a web
# address, nor stand in angle brackets.
PATH = re.compile(r"(?<![\w./\\:%~$<@-])((?:[\w.+-]+[/\\])+[\w.+-]*)")
SOURCE_NAME = re.compile(
    r"(?<![\w./\\:%~$<@-])([\w+-]+(?:\.[\w+-]+)*\."
    r"(?:c|cc|cpp|h|hpp|def|rc|in|cmake|py|cs|csproj|lua|sh|toml|json|md|txt|pas|dpr))(?![\w-])")
URL = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*://\S*")
HTML_COMMENT = re.compile(r"<!--.*?-->", re.S)


def known_names(top, skipped=()):
    """Every file and folder below top as a path relative to it, and as each
    of its endings after a /, in lower case (Windows' file names are)."""
    names = set()
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [name for name in subfolders if not name.startswith(".")
                         and os.path.join(folder, name) not in skipped]
        relative = os.path.relpath(folder, top)
        for name in subfolders + files:
            parts = os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/").lower().split("/")
            for start in range(len(parts)):
                names.add("/".join(parts[start:]))
    return names


def source_names(text):
    """(line number, name) of each path and source file name the text gives,
    its HTML comments and web addresses left out."""
    text = HTML_COMMENT.sub(lambda match: "\n" * match.group(0).count("\n"), text)
    for number, line in enumerate(text.splitlines(), 1):
        line = URL.sub(" ", line)
        for pattern in (PATH, SOURCE_NAME):
            for match in pattern.finditer(line):
                yield number, match.group(1).rstrip(".")  # a sentence's full stop


def check_sources(root, path, shipped, sources):
    """Each name the file gives that is a file of the sources and of none
    of the folder's."""
    faults = []
    shown = os.path.relpath(path, root)
    with open(path, encoding="utf-8") as file:
        text = file.read()
    for number, name in source_names(text):
        key = "/".join(part for part in name.replace("\\", "/").lower().split("/")
                       if part not in ("", ".", ".."))
        if key and key in sources and key not in shipped:
            faults.append(f"{shown}:{number}: names {name}, a file of the sources that is not "
                          "in the archives; say what the reader needs, or link the repository")
    return faults


def check_target(root, path, target):
    location, _, anchor = target.partition("#")
    location = urllib.parse.unquote(location)
    if location.startswith("/"):
        return "an absolute path, which leads nowhere once the files are unpacked"
    resolved = os.path.normpath(os.path.join(os.path.dirname(path), location)) if location else path
    if os.path.commonpath([root, resolved]) != root:
        return "leads out of " + ("the folder" if location else "it")
    if not os.path.exists(resolved):
        return "no such file"
    if anchor:
        if not resolved.endswith(".md") or os.path.isdir(resolved):
            return "a heading of a file that is not Markdown"
        if anchor not in anchors(resolved):
            return f"{os.path.relpath(resolved, root)} has no heading #{anchor}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--skip", action="append", default=[])
    parser.add_argument("--forbid", action="append", default=[])
    parser.add_argument("--sources")
    arguments = parser.parse_args()
    root = os.path.realpath(arguments.root)
    skipped = {os.path.join(root, folder) for folder in arguments.skip}
    shipped = sources = None
    if arguments.sources:
        top = os.path.realpath(arguments.sources)
        shipped = known_names(root, skipped)
        sources = known_names(top, {os.path.join(top, "build")})
    faults = []
    checked = 0
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders
                               if not name.startswith(".") and os.path.join(folder, name) not in skipped)
        for name in sorted(files):
            if name.endswith(".md"):
                checked += 1
                faults += check_file(root, os.path.join(folder, name), arguments.forbid)
            if sources is not None and name.endswith((".md", ".txt")):
                faults += check_sources(root, os.path.join(folder, name), shipped, sources)
    for fault in faults:
        print(fault)
    if not checked:
        print(f"{root}: no Markdown file to check")
        return 1
    if not faults:
        print(f"{root}: every link of {checked} Markdown files resolves")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
