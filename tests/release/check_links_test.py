#!/usr/bin/env python3
"""check_links.py against small trees of Markdown: each broken link must be
named with its file and line, and what only looks like a link (in code) or
a heading's anchor as GitHub makes it must pass; with --sources, each name
of a source file the folder lacks, and only those."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_links.py")

GOOD = {
    "README.md": "# Top\n\nSee [the guide](docs/guide.md#settings-nfcinit_sim), "
                 "[examples](examples/), [twice](docs/guide.md#notes-1) and [here](#top).\n"
                 "[ref]: docs/guide.md\n",
    "docs/guide.md": "# Guide\n\n## Settings: `NFCINIT_SIM`\n\n## Notes\n\n## Notes\n\n"
                     "Back [up](../README.md), [away](https://example.org/x.md).\n",
    "examples/host.c": "int main(void) { return 0; }\n",
}

# (name, files replacing or added to GOOD, what the output must hold; None: it passes)
CASES = [
    ("good", {}, None),
    ("missing_file", {"docs/guide.md": "See [gone](gone.md).\n"},
     "docs/guide.md:1: link to gone.md: no such file"),
    ("missing_heading", {"docs/guide.md": "# Guide\n\n[x](#nowhere)\n"},
     "docs/guide.md:3: link to #nowhere: docs/guide.md has no heading #nowhere"),
    ("heading_of_a_folder", {"README.md": "[x](examples/#top)\n"},
     "link to examples/#top: a heading of a file that is not Markdown"),
    ("out_of_the_root", {"README.md": "[x](../outside.md)\n"},
     "README.md:1: link to ../outside.md: leads out of the folder"),
    ("absolute", {"README.md": "[x](/etc/passwd)\n"}, "an absolute path"),
    ("reference", {"README.md": "[x][r]\n\n[r]: docs/missing.md\n"},
     "README.md:3: link to docs/missing.md: no such file"),
    ("image", {"README.md": "![logo](logo.png)\n"}, "link to logo.png: no such file"),
    ("in_code_only", {"README.md": "`[x](gone.md)`\n\n```\n[y](gone.md)\n```\n\n"
                                   "    [z](gone.md)\n"}, None),
    ("forbidden", {"README.md": "Run ctest here.\n"},
     "README.md:1: holds 'ctest', which a user doc must not"),
    ("forbidden_in_code", {"README.md": "Text.\n\n    ctest --preset native\n"},
     "README.md:3: holds 'ctest'"),
]


# The sources the folder of GOOD was made from: what it ships, and files
# it does not (a build folder's are not sources).
SOURCES = {
    "docs/guide.md": "", "examples/host.c": "", "bridge/channel.h": "",
    "bridge/windows-api/windows.h": "", "docs/contributing.md": "", "build/made.cpp": "",
}

# (name, files replacing or added to GOOD, what the output must hold; None:
# it passes), with --sources
SOURCE_CASES = [
    ("good", {}, None),
    ("a_source_path", {"docs/more.md": "# More\n\nSee `bridge/channel.h`.\n"},
     "docs/more.md:3: names bridge/channel.h, a file of the sources that is not in the archives"),
    ("a_source_name", {"docs/more.md": "The channel (channel.h) says how.\n"},
     "docs/more.md:1: names channel.h"),
    ("the_end_of_a_source_path", {"docs/more.md": "    windows-api\\windows.h\n"},
     "docs/more.md:1: names windows-api\\windows.h"),
    ("a_source_folder", {"docs/more.md": "Under bridge/ there is more.\n"},
     "docs/more.md:1: names bridge/"),
    ("a_text_file", {"examples/README.txt": "More in docs/contributing.md.\n"},
     "examples/README.txt:1: names docs/contributing.md"),
    ("shipped_names", {"docs/more.md": "Build examples/host.c, see guide.md and ../docs/guide.md, "
                                        "C:\\app\\host.c, $PWD/bridge/x, ~/bridge/y.\n"}, None),
    ("what_is_not_read", {"docs/more.md": "<!-- from bridge/channel.h -->\n#include <windows.h>\n"
                                           "[code](https://example.org/x/bridge/channel.h)\n"
                                           "Not a source: build/made.cpp, and/or.\n"}, None),
]


def run(files, sources=None):
    with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as top:
        for folder, tree in ((root, {**GOOD, **files}), (top, sources or {})):
            for name, text in tree.items():
                path = os.path.join(folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text)
        more = ["--sources", top] if sources else []
        done = subprocess.run([sys.executable, CHECKER, root, "--forbid", "ctest", *more],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


class CheckLinks(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                code, output = run(files)
                if expected is None:
                    self.assertEqual(code, 0, output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(expected, output)

    def test_source_cases(self):
        for name, files, expected in SOURCE_CASES:
            with self.subTest(name):
                code, output = run(files, SOURCES)
                if expected is None:
                    self.assertEqual(code, 0, output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
