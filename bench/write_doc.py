#!/usr/bin/env python3
"""Puts the figures of one scripts/bench run into docs/performance.md: each
block between a line "<!-- bench:begin NAME -->" and a line
"<!-- bench:end NAME -->" becomes the file NAME.md of the run's report
folder, as it is.  Every block must have its file, and every file its block,
so that no figure of another run stays behind.

    write_doc.py REPORT_FOLDER DOCUMENT
"""
import os
import re
import sys

BLOCK = re.compile(r"^<!-- bench:begin (\S+) -->\n.*?^<!-- bench:end \1 -->\n", re.M | re.S)


def main():
    folder, document = sys.argv[1], sys.argv[2]
    with open(document, encoding="utf-8") as file:
        text = file.read()
    reports = {name[:-3] for name in os.listdir(folder) if name.endswith(".md")}
    blocks = [match.group(1) for match in BLOCK.finditer(text)]
    problems = [f"no report {name}.md for its block" for name in blocks if name not in reports]
    problems += [f"no block for the report {name}.md" for name in sorted(reports - set(blocks))]
    problems += [f"the block {name} is there more than once"
                 for name in sorted(set(blocks)) if blocks.count(name) > 1]
    if problems:
        for problem in problems:
            print(f"write_doc.py: {document}: {problem}", file=sys.stderr)
        return 1

    def replace(match):
        name = match.group(1)
        with open(os.path.join(folder, name + ".md"), encoding="utf-8") as file:
            figures = file.read().strip("\n")
        return f"<!-- bench:begin {name} -->\n{figures}\n<!-- bench:end {name} -->\n"

    temporary = document + ".new"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(BLOCK.sub(replace, text))
    os.replace(temporary, document)
    return 0


if __name__ == "__main__":
    sys.exit(main())
